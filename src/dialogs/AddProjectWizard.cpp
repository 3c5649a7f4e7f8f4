// The add-project wizard's window: six pages in a page book, Back / Next / Cancel, and the
// handlers that keep the inputs' enabled states and the archive-name preview up to date.
#include "dialogs/AddProjectWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/Text.h"
#include "core/IniFileError.h"
#include "core/Schedule.h"
#include "dialogs/EncryptionChoice.h"
#include "dialogs/GuiText.h"
#include "dialogs/Help.h"
#include "dialogs/Icons.h"
#include "dialogs/MessageBox.h"
#include "dialogs/QtPrompts.h"
#include "dialogs/SourceListCommands.h"
#include "dialogs/WidgetStyle.h"

namespace gui {

namespace {

// Returns the widget it was given, so a new widget can be created, named and assigned in one
// expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QLabel* Label(const char* text, QWidget* parent) {
  // The text is read as UTF-8.
  return new QLabel(QString::fromUtf8(text), parent);
}

// A page with its heading and a rule under it; the caller fills the returned layout.
QVBoxLayout* NewPage(QStackedWidget* book, const char* heading) {
  // The page is created without a parent; adding it to the book below gives the book ownership of
  // it.
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* title = Label(heading, page);
  QFont font = title->font();
  font.setBold(true);
  // The heading is 1.25 times the label's usual size, e.g. 8 points become 10.
  font.setPointSizeF(font.pointSizeF() * 1.25);
  title->setFont(font);
  auto* rule = new QFrame(page);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  layout->addWidget(title);
  layout->addWidget(rule);
  // The page's index in the book follows the order of the NewPage calls, which Step and ShowStep
  // turn into step numbers 1 and up.
  book->addWidget(page);
  return layout;
}

// The names of the six command buttons of a source list, in the order wildcard, file name, up,
// down, delete, delete all.
struct ListButtonNames {
  // Each index pairs with the entry at the same index of the commands table in SourceList.
  const char* names[6];
};

// A source list with its six command buttons in a column beside it.
QHBoxLayout* SourceList(QWidget* parent, QListWidget* list, const ListButtonNames& names) {
  struct Command {
    const char* hint;
    Icon icon;
    void (*run)(QListWidget*);
  };
  // This order must match ListButtonNames: wildcard, file name, up, down, delete, delete all.
  const Command commands[6] = {
      {"Select files by wildcard", Icon::AddByWildcard, AddEntryByWildcard},
      {"Select files by filename", Icon::AddByFileName, AddEntriesByFileName},
      {"Up a item", Icon::MoveUp, MoveEntryUp},
      {"Down a item", Icon::MoveDown, MoveEntryDown},
      {"Delete a item", Icon::Delete, DeleteSelectedEntry},
      {"Delete all items", Icon::DeleteAll, DeleteAllEntries},
  };
  auto* buttons = new QVBoxLayout;
  for (int i = 0; i < 6; ++i) {
    auto* button = Named(new QToolButton(parent), names.names[i]);
    button->setToolTip(QLatin1String(commands[i].hint));
    button->setIcon(IconFor(commands[i].icon));
    button->setAutoRaise(true);
    // The function pointer is copied into the lambda, because the table is a local array gone once
    // this function returns.
    auto run = commands[i].run;
    // With the list as the context object, the connection is dropped when the list is destroyed.
    QObject::connect(button, &QToolButton::clicked, list, [list, run] { run(list); });
    buttons->addWidget(button);
    // Extra space after the second and fourth buttons separates the add, move and delete groups.
    if (i == 1 || i == 3) buttons->addSpacing(8);
  }
  buttons->addStretch();
  // At most one entry can be selected at a time.
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* row = new QHBoxLayout;
  row->addWidget(list, 1);
  row->addLayout(buttons);
  return row;
}

base::DateTime DateOf(const QDate& date) {
  // An invalid date makes FromParts give no value, and a default-constructed DateTime is used
  // instead.
  return base::DateTime::FromParts(date.year(), date.month(), date.day())
      .value_or(base::DateTime());
}

base::DateTime TimeOf(const QTime& time) {
  // Only the time of day comes from the picker; the date is fixed at 1980-01-01, so values differ
  // only in hour, minute and second.
  return base::DateTime::FromParts(1980, 1, 1, time.hour(), time.minute(), time.second())
      .value_or(base::DateTime());
}

}  // namespace

AddProjectWizard::AddProjectWizard(const core::GlobalSettings& settings,
                                   const core::DataFolder& folder, QWidget* parent)
    : QDialog(parent), settings_(settings), folder_(folder) {
  setObjectName(QStringLiteral("TFormProjectName"));
  setWindowTitle(QStringLiteral("Add Project Wizard"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // The defaults supply the save folder and the starting values of the spin boxes, the slider and
  // the encryption choice.
  const core::WizardModel defaults = core::NewWizardModel();
  saveFolder_ = defaults.saveFolder;

  // The pages are made in step order, which is also the order the Tab key follows.
  pages_ = Named(new QStackedWidget(this), "Notebook1");
  // The build calls run in step order because each page's index in the book is its step number
  // minus one.
  BuildNamePage();
  BuildSourcesPage();
  BuildExclusionsPage();
  BuildArchiveNamePage(defaults);
  BuildOptionsPage(defaults);
  BuildSchedulePage(defaults);
  // BuildButtonRow puts pages_ into the dialog's layout, so it comes after every page exists.
  BuildButtonRow();
  // Signals are connected only after every widget exists and holds its starting value, so building
  // fires no handler on widgets not yet made.
  ConnectInputs();
  // The handlers are run once by hand here, since the starting values were set before the
  // connections and fired none of them.
  ShowFreshState();
}

void AddProjectWizard::BuildNamePage() {
  QVBoxLayout* page = NewPage(pages_, "Project name");
  // The layout was created on the page, so parentWidget returns the page that the new widgets
  // belong to.
  QWidget* w = page->parentWidget();
  projectName_ = Named(new QLineEdit(w), "comboproject");
  page->addSpacing(12);
  page->addWidget(Label("Please enter new project name:", w));
  page->addWidget(projectName_);
  page->addStretch();
}

void AddProjectWizard::BuildSourcesPage() {
  QVBoxLayout* page = NewPage(pages_, "Select files to backup");
  QWidget* w = page->parentWidget();
  page->addWidget(Label("You can select files by filename or wildcard", w));
  sources_ = Named(new QListWidget(w), "ListboxBackup");
  page->addLayout(SourceList(w, sources_,
                             {{"SpeedButton1", "SpeedButton2", "SpeedButton10", "SpeedButton11",
                               "Button4", "SpeedButton3"}}),
                  1);
  includeSubfolders_ =
      Named(new QCheckBox(QStringLiteral("Include Subfolders (if checked,it will also look for "
                                         "files in subfolders)"),
                          w),
            "radioyes");
  // Checked by default, which matches the starting text of subfoldersNote_ on the exclusions page.
  includeSubfolders_->setChecked(true);
  onlyNewerFiles_ =
      Named(new QCheckBox(QStringLiteral("Add only files newer than"), w), "CheckBoxAddNewer");
  // The picker starts at 1980-01-01 and the time picker at 00:00:00.
  newerThanDate_ = Named(new QDateEdit(QDate(1980, 1, 1), w), "DateTimePickerToday");
  newerThanDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  newerThanDate_->setCalendarPopup(true);
  newerThanTime_ = Named(new QTimeEdit(QTime(0, 0, 0), w), "DateTimePickerTime");
  newerThanTime_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  useLastBackupTime_ = Named(new QCheckBox(QStringLiteral("Next use the last backup date-time"), w),
                             "CheckBoxToday");
  auto* newer = new QHBoxLayout;
  newer->addWidget(onlyNewerFiles_);
  newer->addWidget(newerThanDate_);
  newer->addWidget(newerThanTime_);
  newer->addStretch();
  page->addWidget(includeSubfolders_);
  page->addLayout(newer);
  auto* today = new QHBoxLayout;
  today->addSpacing(20);
  today->addWidget(useLastBackupTime_);
  page->addLayout(today);
}

void AddProjectWizard::BuildExclusionsPage() {
  QVBoxLayout* page = NewPage(pages_, "Select files to exclude");
  QWidget* w = page->parentWidget();
  page->addWidget(Label("You can select files by filename or wildcard  ( Option )", w));
  exclusions_ = Named(new QListWidget(w), "ListBoxNobackup");
  page->addLayout(SourceList(w, exclusions_,
                             {{"SpeedButton4", "SpeedButton5", "SpeedButton8", "SpeedButton9",
                               "SpeedButton6", "SpeedButton7"}}),
                  1);
  // The starting text matches the checked default of includeSubfolders_; ShowFreshState does not
  // call OnIncludeSubfoldersToggled, so the two must be changed together.
  subfoldersNote_ = Named(Label("Subdirectories are included", w), "LabelYesOrNo");
  page->addWidget(subfoldersNote_);
}

void AddProjectWizard::BuildArchiveNamePage(const core::WizardModel& defaults) {
  QVBoxLayout* page = NewPage(pages_, "Select location to store backup");
  QWidget* w = page->parentWidget();
  page->addWidget(Label("Backup filename can be auto created based on prefix and suffix ", w));
  auto* prefixGroup = new QGroupBox(QStringLiteral("Prefix"), w);
  prefix_ = Named(new QLineEdit(prefixGroup), "EditPrefix");
  (new QVBoxLayout(prefixGroup))->addWidget(prefix_);
  QGroupBox* suffixGroup = BuildSuffixGroup(w, defaults);
  QGroupBox* fileGroup = BuildFileNameGroup(w);
  // Its text and visibility are set by OnSuffixChanged, which ShowFreshState runs once.
  suffixNote_ = NewNoteLabel("LabelSuffixNote", w);
  page->addWidget(prefixGroup);
  page->addWidget(suffixGroup);
  page->addWidget(suffixNote_);
  page->addWidget(fileGroup);
  page->addStretch();
}

QGroupBox* AddProjectWizard::BuildSuffixGroup(QWidget* page, const core::WizardModel& defaults) {
  auto* group = new QGroupBox(QStringLiteral("Suffix"), page);
  noSuffix_ = Named(new QRadioButton(QStringLiteral("None"), group), "RadioUseNone");
  dateSuffix_ = Named(new QRadioButton(QStringLiteral("Date"), group), "RadioUseDate");
  numberSuffix_ = Named(new QRadioButton(QStringLiteral("Number"), group), "RadioUserNumber");
  // Number is the starting suffix, so OnSuffixChanged in ShowFreshState leaves both number boxes
  // enabled.
  numberSuffix_->setChecked(true);
  nextNumber_ = Named(new QSpinBox(group), "rxSpinvalue");
  // QSpinBox clamps setValue to this range, so a default outside 1..1000 is shown as the nearest
  // bound.
  nextNumber_->setRange(1, 1000);
  nextNumber_->setValue(defaults.form.nextNumber.value);
  numberStepLabel_ = Label("Next increase:", group);
  numberStep_ = Named(new QSpinBox(group), "RxSpinIncrease");
  // The step shares the 1..1000 range; a default outside it is clamped the same way.
  numberStep_->setRange(1, 1000);
  numberStep_->setValue(defaults.form.numberStep.value);
  auto* row = new QHBoxLayout(group);
  row->addWidget(noSuffix_);
  row->addWidget(dateSuffix_);
  row->addWidget(numberSuffix_);
  row->addWidget(nextNumber_);
  row->addSpacing(12);
  row->addWidget(numberStepLabel_);
  row->addWidget(numberStep_);
  row->addStretch();
  return group;
}

QGroupBox* AddProjectWizard::BuildFileNameGroup(QWidget* page) {
  auto* group = new QGroupBox(QStringLiteral("Filename"), page);
  archivePath_ = Named(new QLineEdit(group), "EditFilename");
  auto* select = Named(new QPushButton(QStringLiteral("Select directory to save"), group),
                       "SpSelectDirectory");
  select->setAutoDefault(false);
  auto* column = new QVBoxLayout(group);
  column->addWidget(archivePath_);
  auto* selectRow = new QHBoxLayout;
  selectRow->addStretch();
  selectRow->addWidget(select);
  column->addLayout(selectRow);
  connect(select, &QPushButton::clicked, this, &AddProjectWizard::ChooseSaveFolder);
  return group;
}

void AddProjectWizard::BuildOptionsPage(const core::WizardModel& defaults) {
  QVBoxLayout* page = NewPage(pages_, "Options");
  QWidget* w = page->parentWidget();
  usePassword_ =
      Named(new QCheckBox(QStringLiteral("Use password protect Zip file"), w), "CheckBoxPassword");
  QGridLayout* passwords = BuildPasswordRows(w, defaults);

  storeComment_ =
      Named(new QCheckBox(QStringLiteral("Add comment to Zip file:"), w), "CheckBoxcomment");
  comment_ = Named(new QLineEdit(w), "Editcomment");
  auto* comment = new QHBoxLayout;
  comment->addSpacing(20);
  comment->addWidget(comment_);

  storePaths_ = Named(new QCheckBox(QStringLiteral("Store full path information (from the "
                                                   "root folder) with all files added"),
                                    w),
                      "CheckBoxpath");
  storePaths_->setChecked(true);

  QHBoxLayout* level = BuildCompressionRow(w, defaults);
  archivesToKeep_ = Named(new QSpinBox(w), "spStore");
  // A count outside 2..50000 from the defaults is clamped to the nearer bound.
  archivesToKeep_->setRange(2, 50000);
  archivesToKeep_->setValue(defaults.form.archivesToKeep.value);
  auto* keep = new QHBoxLayout;
  keep->addWidget(Label("Keep the last ", w));
  keep->addWidget(archivesToKeep_);
  keep->addWidget(Label("backups (if exceeds, the oldest backups deleted)", w));
  keep->addStretch();

  page->addWidget(usePassword_);
  page->addLayout(passwords);
  page->addSpacing(6);
  page->addWidget(storeComment_);
  page->addLayout(comment);
  page->addSpacing(6);
  page->addWidget(storePaths_);
  page->addSpacing(6);
  page->addLayout(level);
  page->addLayout(keep);
  page->addStretch();
}

QGridLayout* AddProjectWizard::BuildPasswordRows(QWidget* page, const core::WizardModel& defaults) {
  passwordLabel_ = Label("Enter password:", page);
  password_ = Named(new QLineEdit(page), "EditPassword");
  passwordAgainLabel_ = Label("Retype password:", page);
  passwordAgain_ = Named(new QLineEdit(page), "EditConfirmPassword");
  encryptionLabel_ = Label("Encryption:", page);
  encryption_ = NewEncryptionChoice(page);
  ShowEncryption(encryption_, defaults.form.encryption);
  for (QLineEdit* edit : {password_, passwordAgain_}) {
    // Both password boxes hide what is typed.
    edit->setEchoMode(QLineEdit::Password);
  }
  auto* grid = new QGridLayout;
  // The empty first column indents the password rows under the check box, as the 20-pixel spacing
  // does for the comment box.
  grid->setColumnMinimumWidth(0, 20);
  grid->addWidget(passwordLabel_, 0, 1);
  grid->addWidget(password_, 0, 2);
  grid->addWidget(passwordAgainLabel_, 1, 1);
  grid->addWidget(passwordAgain_, 1, 2);
  grid->addWidget(encryptionLabel_, 2, 1);
  grid->addWidget(encryption_, 2, 2);
  return grid;
}

QHBoxLayout* AddProjectWizard::BuildCompressionRow(QWidget* page,
                                                   const core::WizardModel& defaults) {
  compressionLevel_ = Named(new QSlider(Qt::Horizontal, page), "TrackBar1");
  // One slider position per level 0 to 9.
  compressionLevel_->setRange(0, 9);
  compressionLevel_->setSingleStep(1);
  // A page step of 1 makes a click beside the handle move one level, not several.
  compressionLevel_->setPageStep(1);
  compressionLevel_->setTickInterval(1);
  compressionLevel_->setTickPosition(QSlider::TicksBelow);
  compressionLevel_->setValue(defaults.form.compressionLevel.value);
  auto* row = new QHBoxLayout;
  row->addWidget(Label("Compression ratio:", page));
  row->addWidget(Label("(None)", page));
  row->addWidget(compressionLevel_, 1);
  row->addWidget(Label("(Max)", page));
  return row;
}

void AddProjectWizard::BuildSchedulePage(const core::WizardModel& defaults) {
  QVBoxLayout* page = NewPage(pages_, "Schedule");
  QWidget* w = page->parentWidget();
  page->addWidget(
      Label("You can customize a schedule for project to launch the\n"
            "backup operation within a specified time automatically.",
            w));
  noScheduleMode_ = Named(new QRadioButton(QStringLiteral("None"), w), "radioNone");
  noScheduleMode_->setChecked(true);
  dailyAtMode_ = Named(new QRadioButton(QStringLiteral("Occurs daily once at"), w), "radioOnce");
  everyMinutesMode_ =
      Named(new QRadioButton(QStringLiteral("Occurs daily every"), w), "radioDaily");
  weeklyMode_ = Named(new QRadioButton(QStringLiteral("Occurs weekly every on"), w), "radioWeekly");
  dailyTime_ = Named(new QTimeEdit(QTime(12, 0, 0), w), "DateTimePicker1");
  dailyTime_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  everyMinutes_ = Named(new QSpinBox(w), "SpinEditNumber");
  // The same 2 to 1000 minutes that ScheduleInputs allows.
  everyMinutes_->setRange(2, 1000);
  everyMinutes_->setValue(defaults.everyMinutes.value);
  minutesLabel_ = Named(Label("minutes", w), "cbhour");
  weekDay_ = Named(new QComboBox(w), "cbWeekly");
  // Item indexes equal the day numbers given to WeekDayName (0 to 6); the string_view is passed
  // with its size because it need not end in a terminator.
  for (int day = 0; day < 7; ++day)
    weekDay_->addItem(QString::fromUtf8(core::WeekDayName(day).data(),
                                        static_cast<qsizetype>(core::WeekDayName(day).size())));
  // No day is selected at first; Model stores an empty weekDay while the index is -1.
  weekDay_->setCurrentIndex(-1);

  auto* grid = new QGridLayout;
  grid->addWidget(noScheduleMode_, 0, 0);
  grid->addWidget(dailyAtMode_, 1, 0);
  grid->addWidget(dailyTime_, 1, 1);
  grid->addWidget(Label("later", w), 1, 2);
  grid->addWidget(everyMinutesMode_, 2, 0);
  grid->addWidget(everyMinutes_, 2, 1);
  grid->addWidget(minutesLabel_, 2, 2);
  grid->addWidget(weeklyMode_, 3, 0);
  grid->addWidget(weekDay_, 3, 1);
  grid->addWidget(Label("12:00:00", w), 3, 2);
  grid->setColumnStretch(3, 1);
  grid->setVerticalSpacing(10);
  page->addSpacing(8);
  page->addLayout(grid);
  page->addStretch();
}

void AddProjectWizard::BuildButtonRow() {
  auto* help = Named(new QPushButton(QStringLiteral("Help"), this), "Button1");
  backButton_ = Named(new QPushButton(QStringLiteral("Back"), this), "btnBack");
  nextButton_ = Named(new QPushButton(QStringLiteral("Next"), this), "btnNext");
  auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnClose");
  help->setAutoDefault(false);
  backButton_->setAutoDefault(false);
  cancel->setAutoDefault(false);
  // Next is the default button, so Enter advances; the others have autoDefault off so that
  // focusing one does not take Enter from Next.
  nextButton_->setDefault(true);
  // Back starts disabled because the wizard opens on step 1.
  backButton_->setEnabled(false);

  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addStretch();
  buttons->addWidget(backButton_);
  buttons->addWidget(nextButton_);
  buttons->addSpacing(12);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(rule);
  layout->addLayout(buttons);
  // A fixed page size with SetFixedSize keeps the dialog the same size on every page and stops the
  // user from resizing it.
  pages_->setFixedSize(560, 400);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(help, &QPushButton::clicked, this, &AddProjectWizard::ShowStepHelp);
  connect(backButton_, &QPushButton::clicked, this, &AddProjectWizard::GoToPreviousStep);
  connect(nextButton_, &QPushButton::clicked, this, &AddProjectWizard::GoToNextStep);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AddProjectWizard::ConnectInputs() {
  // The caption follows every page change, whichever button caused it.
  connect(pages_, &QStackedWidget::currentChanged, this, &AddProjectWizard::ShowStepCaption);
  connect(prefix_, &QLineEdit::textChanged, this, &AddProjectWizard::UpdatePreview);
  // Each input that feeds the file name recomposes the preview as it changes.
  connect(nextNumber_, &QSpinBox::valueChanged, this, &AddProjectWizard::UpdatePreview);
  connect(numberStep_, &QSpinBox::valueChanged, this, &AddProjectWizard::UpdatePreview);
  // toggled fires for both the button turned off and the one turned on; the handler reads the
  // buttons' current states, so running it twice gives the same result.
  for (QRadioButton* r : {noSuffix_, dateSuffix_, numberSuffix_})
    connect(r, &QRadioButton::toggled, this, &AddProjectWizard::OnSuffixChanged);
  for (QRadioButton* r : {noScheduleMode_, dailyAtMode_, everyMinutesMode_, weeklyMode_})
    connect(r, &QRadioButton::toggled, this, &AddProjectWizard::OnScheduleModeChanged);
  connect(usePassword_, &QCheckBox::toggled, this, &AddProjectWizard::OnUsePasswordToggled);
  connect(storeComment_, &QCheckBox::toggled, this, &AddProjectWizard::OnStoreCommentToggled);
  connect(includeSubfolders_, &QCheckBox::toggled, this,
          &AddProjectWizard::OnIncludeSubfoldersToggled);
  connect(onlyNewerFiles_, &QCheckBox::toggled, this, &AddProjectWizard::OnOnlyNewerFilesToggled);
  connect(useLastBackupTime_, &QCheckBox::toggled, this,
          &AddProjectWizard::OnUseLastBackupTimeToggled);
}

void AddProjectWizard::ShowFreshState() {
  OnOnlyNewerFilesToggled();
  OnSuffixChanged();
  OnUsePasswordToggled();
  OnStoreCommentToggled();
  OnScheduleModeChanged();
  // ShowStep(1) does not change the page, since the book is already on its first one, and emits no
  // currentChanged, so the caption is set by the call below.
  ShowStep(1);
  ShowStepCaption();
  // Focus starts in the name box of step 1.
  projectName_->setFocus();
}

int AddProjectWizard::Step() const {
  // Page indexes start at 0 and steps at 1.
  return pages_->currentIndex() + 1;
}

core::WizardModel AddProjectWizard::Model() const {
  // Starting from NewWizardModel keeps the defaults for any field not read from a widget here.
  core::WizardModel m = core::NewWizardModel();
  core::ProjectForm& form = m.form;
  m.projectName = S(projectName_->text());
  form.sources = Entries(sources_);
  form.includeSubfolders = includeSubfolders_->isChecked();
  form.onlyNewerFiles = onlyNewerFiles_->isChecked();
  form.useLastBackupTime = useLastBackupTime_->isChecked();
  // The date picker and the time picker are joined into the single moment that files must be newer
  // than.
  form.newerThan =
      core::CombineDateAndTime(DateOf(newerThanDate_->date()), TimeOf(newerThanTime_->time()));
  form.exclusions = Entries(exclusions_);
  form.prefix = S(prefix_->text());
  // When neither None nor Date is checked the suffix is Number.
  form.suffix = noSuffix_->isChecked()     ? core::ArchiveSuffix::None
                : dateSuffix_->isChecked() ? core::ArchiveSuffix::Date
                                           : core::ArchiveSuffix::Number;
  form.nextNumber.Set(nextNumber_->value());
  form.numberStep.Set(numberStep_->value());
  m.saveFolder = saveFolder_;
  form.archivePath = S(archivePath_->text());
  form.usePassword = usePassword_->isChecked();
  form.encryption = ChosenEncryption(encryption_);
  form.password = S(password_->text());
  form.passwordAgain = S(passwordAgain_->text());
  form.storeComment = storeComment_->isChecked();
  form.comment = S(comment_->text());
  form.storePaths = storePaths_->isChecked();
  form.compressionLevel.Set(compressionLevel_->value());
  form.archivesToKeep.Set(archivesToKeep_->value());
  // Checked in the order None, Weekly, EveryMinutes; any other state, including none checked,
  // gives DailyAt.
  m.scheduleMode = noScheduleMode_->isChecked()     ? core::ScheduleMode::None
                   : weeklyMode_->isChecked()       ? core::ScheduleMode::Weekly
                   : everyMinutesMode_->isChecked() ? core::ScheduleMode::EveryMinutes
                                                    : core::ScheduleMode::DailyAt;
  m.dailyTime = TimeOf(dailyTime_->time());
  m.everyMinutes.Set(everyMinutes_->value());
  // Index -1 (no selection) gives an empty day; otherwise the shown day name is stored.
  m.weekDay = weekDay_->currentIndex() < 0 ? std::string() : S(weekDay_->currentText());
  return m;
}

void AddProjectWizard::ShowStep(int step) {
  pages_->setCurrentIndex(step - 1);
}

void AddProjectWizard::ShowStepCaption() {
  setWindowTitle(Q(core::WizardStepCaption(Step())));
}

void AddProjectWizard::GoToPreviousStep() {
  // On step 1 nothing changes, and Back is disabled once step 1 is reached.
  if (Step() > 1) {
    ShowStep(Step() - 1);
    if (Step() == 1) backButton_->setEnabled(false);
  }
  // Leaving any step means the last step is no longer shown, so "Finish" goes back to "Next".
  nextButton_->setText(QStringLiteral("Next"));
}

void AddProjectWizard::GoToNextStep() {
  // Numbers still being typed count as the boxes show them.
  for (QSpinBox* box : {nextNumber_, numberStep_, archivesToKeep_, everyMinutes_})
    box->interpretText();
  const int step = Step();
  core::WizardModel model = Model();
  // CheckWizardStep returns a message only when the step's inputs fail; the wizard then stays on
  // that step.
  if (const auto message = core::CheckWizardStep(step, model, settings_.projects)) {
    ShowMessage(*message, zip::MsgKind::Error);
    return;
  }
  // Model read the prefix from the box, so a different prefix here means the step-1 check changed
  // it; writing it back fires textChanged and so updates the preview.
  if (step == 1 && model.form.prefix != S(prefix_->text())) prefix_->setText(Q(model.form.prefix));
  // On the last step Next completes the wizard instead of turning a page.
  if (step == core::kWizardSteps) {
    Finish();
    return;
  }
  ShowStep(step + 1);
  backButton_->setEnabled(true);
  // The last step labels the button "Finish"; GoToPreviousStep sets it back to "Next".
  if (Step() == core::kWizardSteps) nextButton_->setText(QStringLiteral("Finish"));
}

void AddProjectWizard::ShowStepHelp() {
  // The help shown depends on the current step number.
  ShowHelp(core::WizardHelpContext(Step()));
}

void AddProjectWizard::ChooseSaveFolder() {
  zip::FileDialogRequest request;
  request.kind = zip::FileDialogRequest::Kind::Folder;
  request.title = "Please select directory";
  request.initialDir = saveFolder_;
  const std::optional<std::string> chosen = gui::AskForPath(request);
  // A cancelled dialog, or a project name that trims to empty, leaves saveFolder_ and the preview
  // unchanged.
  if (!chosen || base::Trim(S(projectName_->text())).empty()) return;
  saveFolder_ = *chosen;
  UpdatePreview();
}

void AddProjectWizard::OnSuffixChanged() {
  // Only the Number suffix uses the next number and its increase, so the boxes and the label are
  // enabled for it alone.
  const bool number = numberSuffix_->isChecked();
  nextNumber_->setEnabled(number);
  numberStep_->setEnabled(number);
  numberStepLabel_->setEnabled(number);
  // A whole model is built only to read the chosen suffix; no note from SuffixNote hides the label
  // and clears its text.
  const std::optional<std::string> note = core::SuffixNote(Model().form.suffix, settings_);
  suffixNote_->setText(note ? Q(*note) : QString());
  suffixNote_->setVisible(note.has_value());
  // The suffix is part of the composed file name, so the preview is recomposed.
  UpdatePreview();
}

void AddProjectWizard::OnScheduleModeChanged() {
  dailyTime_->setEnabled(dailyAtMode_->isChecked());
  everyMinutes_->setEnabled(everyMinutesMode_->isChecked());
  minutesLabel_->setEnabled(everyMinutesMode_->isChecked());
  weekDay_->setEnabled(weeklyMode_->isChecked());
  // Picking Weekly with no day selected selects the first day, index 0, so the weekly mode always
  // has a day to store.
  if (weeklyMode_->isChecked() && weekDay_->currentIndex() < 0) weekDay_->setCurrentIndex(0);
}

void AddProjectWizard::OnUsePasswordToggled() {
  const bool on = usePassword_->isChecked();
  // The element type is given explicitly because the widgets have different pointer types, from
  // which a braced list could not deduce one.
  for (QWidget* w : std::initializer_list<QWidget*>{passwordLabel_, password_, passwordAgainLabel_,
                                                    passwordAgain_, encryptionLabel_, encryption_})
    w->setEnabled(on);
}

void AddProjectWizard::OnStoreCommentToggled() {
  comment_->setEnabled(storeComment_->isChecked());
}

void AddProjectWizard::OnIncludeSubfoldersToggled() {
  // This note is shown on the exclusions page and reflects the subfolder choice made on the
  // sources page.
  subfoldersNote_->setText(includeSubfolders_->isChecked()
                               ? QStringLiteral("Subdirectories are included")
                               : QStringLiteral("Subdirectories are not included"));
}

void AddProjectWizard::OnOnlyNewerFilesToggled() {
  if (onlyNewerFiles_->isChecked()) {
    useLastBackupTime_->setEnabled(true);
    // Turning the option on only enables the check box; its own handler then decides whether the
    // date and time pickers are enabled.
    OnUseLastBackupTimeToggled();
  } else {
    // Turned off, all three are disabled whatever useLastBackupTime_ holds.
    useLastBackupTime_->setEnabled(false);
    newerThanDate_->setEnabled(false);
    newerThanTime_->setEnabled(false);
  }
}

void AddProjectWizard::OnUseLastBackupTimeToggled() {
  // The pickers are used only when the last backup time is not, so checking the box disables them.
  const bool pickers = !useLastBackupTime_->isChecked();
  newerThanDate_->setEnabled(pickers);
  newerThanTime_->setEnabled(pickers);
}

void AddProjectWizard::UpdatePreview() {
  // The preview is rebuilt from the whole model and the current time, replacing whatever was typed
  // into the file name box.
  archivePath_->setText(Q(core::ComposeWizardFileName(Model(), settings_, base::DateTime::Now())));
}

void AddProjectWizard::Finish() {
  try {
    // FinishWizard receives the full model and the existing projects; the name it returns is kept
    // for RunProjectWizard.
    finishedName_ = core::FinishWizard(folder_, Model(), settings_.projects);
  } catch (const core::EIniFileException& e) {
    // Only an EIniFileException is caught here; the message is shown and the dialog stays open on
    // the last step.
    ShowMessage(e.what(), zip::MsgKind::Error);
    return;
  }
  // The dialog is accepted only after FinishWizard has returned.
  accept();
}

std::optional<std::string> RunProjectWizard(QWidget* parent, const core::DataFolder& folder,
                                            const core::GlobalSettings& settings) {
  // The wizard lives on the stack, so FinishedName is read before it is destroyed when this
  // function returns.
  AddProjectWizard wizard(settings, folder, parent);
  // Cancel, closing the window or any other result except Accepted gives no name.
  if (wizard.exec() != QDialog::Accepted) return std::nullopt;
  return wizard.FinishedName();
}

}  // namespace gui
