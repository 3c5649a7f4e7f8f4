// The Backup tab: layout of its four group boxes and the binding of their inputs to the model.
#include "app/BackupTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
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
#include <QStackedLayout>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ProjectWizard.h"
#include "core/Schedule.h"
#include "core/ScheduleInputs.h"
#include "dialogs/EncryptionChoice.h"
#include "dialogs/GuiText.h"
#include "dialogs/Icons.h"
#include "dialogs/SourceListCommands.h"
#include "dialogs/WidgetStyle.h"

namespace gui {

namespace {

// Paired with FromQt below: the date and time parts of one DateTime go to separate editors, and
// FromQt joins them back.
QDate ToQDate(const base::DateTime& t) {
  const base::DateParts p = t.Parts();
  return QDate(p.year, p.month, p.day);
}

QTime ToQTime(const base::DateTime& t) {
  const base::DateParts p = t.Parts();
  return QTime(p.hour, p.minute, p.second);
}

// Joins the two editors' values into one DateTime. When FromParts rejects the combination, the
// result is a default DateTime rather than a failure, so ReadInto always has a value for
// newerThan.
base::DateTime FromQt(const QDate& d, const QTime& t) {
  return base::DateTime::FromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second())
      .value_or(base::DateTime());
}

// A flat, auto-raised tool button that shows only its icon and gives the hint as a tooltip. The
// caller's object name makes each button findable by name.
QToolButton* SmallButton(QWidget* parent, const char* name, const QString& hint,
                         const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setAutoRaise(true);
  return b;
}

// Qt passes a widget's font on to its children, so the bold caption font also reaches everything
// built inside the group. The constructor resets those children with RegularFont.
QGroupBox* Group(const char* name, const QString& caption, QWidget* parent) {
  auto* g = new QGroupBox(caption, parent);
  g->setObjectName(name);
  QFont bold = g->font();
  bold.setBold(true);
  g->setFont(bold);
  return g;
}

// Children of a bold group box take the regular face.
void RegularFont(QWidget* w) {
  QFont f = w->font();
  f.setBold(false);
  w->setFont(f);
}

}  // namespace

// Each Build* call stores its group and widgets in members. The font loop, SetGroupsEnabled and
// ApplyEnabling read those members, so they must run only after all four groups exist.
BackupTab::BackupTab(const core::GlobalSettings& settings, std::function<base::DateTime()> clock,
                     QWidget* parent)
    : QWidget(parent), settings_(settings), clock_(std::move(clock)) {
  setObjectName("Tabbackup");
  // The project's four groups, or, while there is no project, the call to create the first one.
  pages_ = new QStackedLayout(this);
  projectView_ = new QWidget(this);
  projectView_->setObjectName("ProjectView");
  auto* grid = new QGridLayout(projectView_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(BuildSource(), 0, 0);
  grid->addWidget(BuildDestination(), 1, 0);
  grid->addWidget(BuildOptions(), 0, 1);
  grid->addWidget(BuildSchedule(), 1, 1);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  grid->setRowStretch(0, 1);
  // Runs once, after every group is complete, so labels and list buttons get the regular face too.
  // A widget added to a group later would keep the bold font.
  for (QGroupBox* g : {sourceGroup_, destinationGroup_, optionsGroup_, scheduleGroup_})
    for (QWidget* child : g->findChildren<QWidget*>()) RegularFont(child);
  pages_->addWidget(projectView_);
  pages_->addWidget(BuildFirstStart());
  // The groups start disabled; they stay so until a caller passes true to SetGroupsEnabled.
  SetGroupsEnabled(false);
  ApplyEnabling();
}

QWidget* BackupTab::BuildFirstStart() {
  firstStart_ = new QWidget(this);
  firstStart_->setObjectName("FirstStart");
  auto* v = new QVBoxLayout(firstStart_);
  auto* icon = new QLabel(firstStart_);
  icon->setPixmap(IconFor(Icon::Program).pixmap(64, 64));
  auto* heading = new QLabel("No backup project yet", firstStart_);
  QFont large = heading->font();
  large.setBold(true);
  // The heading is 1.4 times the default point size, for example 9 pt becomes 12.6 pt.
  large.setPointSizeF(large.pointSizeF() * 1.4);
  heading->setFont(large);
  auto* text = new QLabel(
      "A backup project names the files and folders to back up, the folder that receives\n"
      "its archives and when it runs by itself. The wizard asks for each in turn.",
      firstStart_);
  text->setAlignment(Qt::AlignCenter);
  auto* create =
      new QPushButton(IconFor(Icon::Add), "Create your first backup project", firstStart_);
  create->setObjectName("CreateFirstProject");
  create->setIconSize(QSize(22, 22));
  create->setMinimumHeight(36);
  v->addStretch(2);
  for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(heading),
                     static_cast<QWidget*>(text), static_cast<QWidget*>(create)})
    v->addWidget(w, 0, Qt::AlignHCenter);
  // indexOf counts the leading stretch, so the button sits at index 4. Inserting 12 px there puts
  // the gap between the text and the button only.
  v->insertSpacing(v->indexOf(create), 12);
  v->addStretch(3);
  // The button does nothing when no handler has been set.
  connect(create, &QPushButton::clicked, this, [this] {
    if (onCreateFirstProject) onCreateFirstProject();
  });
  return firstStart_;
}

void BackupTab::ShowFirstStart(bool show) {
  pages_->setCurrentWidget(show ? firstStart_ : projectView_);
}

bool BackupTab::ShowsFirstStart() const {
  return pages_->currentWidget() == firstStart_;
}

// The six object names must follow the button order: wildcard, file name, up, down, delete, delete
// all.
QWidget* BackupTab::ListButtons(QListWidget* list, const char* names[6]) {
  auto* column = new QWidget(this);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(1);
  struct Button {
    QString hint;
    QIcon icon;
    void (*command)(QListWidget*);
  };
  const Button buttons[6] = {
      {"Select files by wildcard", IconFor(Icon::AddByWildcard), &AddEntryByWildcard},
      {"Select files by filename", IconFor(Icon::AddByFileName), &AddEntriesByFileName},
      {"Up a item", IconFor(Icon::MoveUp), &MoveEntryUp},
      {"Down a item", IconFor(Icon::MoveDown), &MoveEntryDown},
      {"Delete a item", IconFor(Icon::Delete), &DeleteSelectedEntry},
      {"Delete all items", IconFor(Icon::DeleteAll), &DeleteAllEntries},
  };
  for (int i = 0; i < 6; ++i) {
    QToolButton* b = SmallButton(column, names[i], buttons[i].hint, buttons[i].icon);
    auto command = buttons[i].command;
    // The lambda copies the list and the function pointer, because the local buttons array is gone
    // when this method returns.
    connect(b, &QToolButton::clicked, this, [list, command] { command(list); });
    v->addWidget(b);
  }
  v->addStretch();
  return column;
}

QWidget* BackupTab::BuildSource() {
  sourceGroup_ = Group("GroupSource", "Source", this);
  auto* grid = new QGridLayout(sourceGroup_);
  sources_ = new QListWidget(sourceGroup_);
  sources_->setObjectName("ListboxBackup");
  exclusions_ = new QListWidget(sourceGroup_);
  exclusions_->setObjectName("ListBoxNobackup");
  for (QListWidget* l : {sources_, exclusions_}) {
    l->setIconSize(QSize(14, 14));
    l->setMinimumWidth(300);
  }
  sources_->setMinimumHeight(96);
  exclusions_->setMinimumHeight(64);
  // Static, so the arrays outlive the call. The two lists get different names, which keeps every
  // button's object name distinct within the tab.
  static const char* backupNames[6] = {"Button1",      "Button2", "SpeedButton3",
                                       "SpeedButton4", "Button4", "SpeedButton1"};
  static const char* excludeNames[6] = {"Button6",      "Button3", "SpeedButton6",
                                        "SpeedButton5", "Button5", "SpeedButton2"};
  grid->addWidget(new QLabel("Select files to backup", sourceGroup_), 0, 0, 1, 2);
  grid->addWidget(sources_, 1, 0);
  grid->addWidget(ListButtons(sources_, backupNames), 1, 1);
  includeSubfolders_ = new QCheckBox(
      "Include Subdirectories ( if checked, it will also look for the files in subfolders )",
      sourceGroup_);
  includeSubfolders_->setObjectName("radioyes");
  grid->addWidget(includeSubfolders_, 2, 0, 1, 2);

  auto* newer = new QHBoxLayout;
  onlyNewerFiles_ = new QCheckBox("Only files newer than", sourceGroup_);
  onlyNewerFiles_->setObjectName("CheckBoxAddNewer");
  newerThanDate_ = new QDateEdit(sourceGroup_);
  newerThanDate_->setObjectName("DateTimePickerToday");
  newerThanDate_->setDisplayFormat("yyyy-MM-dd");
  newerThanDate_->setCalendarPopup(true);
  newerThanTime_ = new QTimeEdit(sourceGroup_);
  newerThanTime_->setObjectName("DateTimePickerTime");
  newerThanTime_->setDisplayFormat("HH:mm:ss");
  useLastBackupTime_ = new QCheckBox("Use last backup date", sourceGroup_);
  useLastBackupTime_->setObjectName("CheckBoxToday");
  newer->addWidget(onlyNewerFiles_);
  newer->addWidget(newerThanDate_);
  newer->addWidget(newerThanTime_);
  newer->addWidget(useLastBackupTime_);
  newer->addStretch();
  grid->addLayout(newer, 3, 0, 1, 2);

  grid->addWidget(new QLabel("Select files to exclude", sourceGroup_), 4, 0, 1, 2);
  grid->addWidget(exclusions_, 5, 0);
  grid->addWidget(ListButtons(exclusions_, excludeNames), 5, 1);
  grid->setRowStretch(1, 3);
  grid->setRowStretch(5, 2);

  // Either checkbox changes which of the newer-than date, time and last-backup inputs
  // ComputeEnablement allows.
  connect(onlyNewerFiles_, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
  connect(useLastBackupTime_, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
  return sourceGroup_;
}

QWidget* BackupTab::BuildDestination() {
  destinationGroup_ = Group("GroupDes", "Destination", this);
  auto* grid = new QGridLayout(destinationGroup_);
  prefix_ = new QLineEdit(destinationGroup_);
  prefix_->setObjectName("EditPrefix");
  grid->addWidget(new QLabel("Prefix:", destinationGroup_), 0, 0);
  grid->addWidget(prefix_, 0, 1, 1, 5);

  noSuffix_ = new QRadioButton("None", destinationGroup_);
  noSuffix_->setObjectName("RadioUseNone");
  dateSuffix_ = new QRadioButton("Date", destinationGroup_);
  dateSuffix_->setObjectName("RadioUseDate");
  numberSuffix_ = new QRadioButton("Number", destinationGroup_);
  numberSuffix_->setObjectName("RadioUserNumber");
  // Number is checked before the toggled connections are made below, so building the group neither
  // composes a name nor shows a note.
  numberSuffix_->setChecked(true);
  nextNumber_ = new QSpinBox(destinationGroup_);
  nextNumber_->setObjectName("rxSpinvalue");
  // QSpinBox::setValue clamps to this range. A stored number outside 1..1000 is shown clamped, for
  // example 0 as 1, and ReadInto then hands back the clamped value.
  nextNumber_->setRange(1, 1000);
  numberStep_ = new QSpinBox(destinationGroup_);
  numberStep_->setObjectName("RxSpinIncrease");
  numberStep_->setRange(1, 1000);
  numberStepLabel_ = new QLabel("Next increase:", destinationGroup_);
  auto* suffix = new QHBoxLayout;
  suffix->addWidget(noSuffix_);
  suffix->addWidget(dateSuffix_);
  suffix->addWidget(numberSuffix_);
  suffix->addWidget(nextNumber_);
  suffix->addSpacing(16);
  suffix->addWidget(numberStepLabel_);
  suffix->addWidget(numberStep_);
  suffix->addStretch();
  grid->addWidget(new QLabel("Suffix:", destinationGroup_), 1, 0);
  grid->addLayout(suffix, 1, 1, 1, 5);
  // ShowSuffixNote fills this label and hides it when there is no note for the chosen suffix.
  suffixNote_ = NewNoteLabel("LabelSuffixNote", destinationGroup_);
  grid->addWidget(suffixNote_, 2, 1, 1, 5);

  archivePath_ = new QLineEdit(destinationGroup_);
  archivePath_->setObjectName("EditFilename");
  chooseFolderButton_ = SmallButton(destinationGroup_, "SpSelectDirectory",
                                    "Select directory to save", IconFor(Icon::ChooseFolder));
  grid->addWidget(new QLabel("Filename:", destinationGroup_), 3, 0);
  grid->addWidget(archivePath_, 3, 1, 1, 4);
  grid->addWidget(chooseFolderButton_, 3, 5);
  grid->setColumnStretch(5, 0);
  grid->setColumnStretch(1, 1);

  // Switching from one button to another fires toggled twice, once off and once on. Reacting only
  // to on runs OnSuffixChanged once per change.
  for (QRadioButton* r : {noSuffix_, dateSuffix_, numberSuffix_})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) OnSuffixChanged();
    });
  // Any edit of the prefix, next number or step rewrites the file name field from the whole form
  // through ComposeArchiveName.
  connect(prefix_, &QLineEdit::textChanged, this, [this] { ComposeArchiveName(); });
  connect(nextNumber_, &QSpinBox::valueChanged, this, [this] { ComposeArchiveName(); });
  connect(numberStep_, &QSpinBox::valueChanged, this, [this] { ComposeArchiveName(); });
  connect(chooseFolderButton_, &QToolButton::clicked, this, [this] {
    if (onChooseSaveFolder) onChooseSaveFolder();
  });
  return destinationGroup_;
}

QWidget* BackupTab::BuildOptions() {
  optionsGroup_ = Group("GroupOption", "Options", this);
  auto* grid = new QGridLayout(optionsGroup_);
  usePassword_ = new QCheckBox("Use password protect Zip file:", optionsGroup_);
  usePassword_->setObjectName("CheckBoxPassword");
  password_ = new QLineEdit(optionsGroup_);
  password_->setObjectName("EditPassword");
  passwordAgain_ = new QLineEdit(optionsGroup_);
  passwordAgain_->setObjectName("EditConfirmPassword");
  for (QLineEdit* e : {password_, passwordAgain_}) e->setEchoMode(QLineEdit::Password);
  encryption_ = NewEncryptionChoice(optionsGroup_);
  // Narrower than its longest choice when the window is small, so the groups fit side by side.
  encryption_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  encryption_->setMinimumContentsLength(16);
  grid->addWidget(usePassword_, 0, 0);
  grid->addWidget(encryption_, 0, 1, 1, 2);
  grid->addWidget(new QLabel("Enter Password:", optionsGroup_), 1, 0);
  grid->addWidget(password_, 1, 1, 1, 2);
  grid->addWidget(new QLabel("Retype Password:", optionsGroup_), 2, 0);
  grid->addWidget(passwordAgain_, 2, 1, 1, 2);
  storePaths_ = new QCheckBox("Save full path information to Zip", optionsGroup_);
  storePaths_->setObjectName("CheckBoxpath");
  grid->addWidget(storePaths_, 3, 0, 1, 3);
  storeComment_ = new QCheckBox("Add comment:", optionsGroup_);
  storeComment_->setObjectName("CheckBoxcomment");
  comment_ = new QLineEdit(optionsGroup_);
  comment_->setObjectName("Editcomment");
  grid->addWidget(storeComment_, 4, 0);
  grid->addWidget(comment_, 4, 1, 1, 2);
  compressionLevel_ = new QSlider(Qt::Horizontal, optionsGroup_);
  compressionLevel_->setObjectName("Trackbar1");
  compressionLevel_->setRange(0, 9);
  // The default level is 7. A page step of 1 makes a click on the track move one level, matching
  // the ticks.
  compressionLevel_->setValue(7);
  compressionLevel_->setTickPosition(QSlider::TicksBelow);
  compressionLevel_->setPageStep(1);
  compressionLevel_->setToolTip("A value of 9 has the highest compression ratio");
  grid->addWidget(new QLabel("Compression ratio:", optionsGroup_), 5, 0);
  grid->addWidget(compressionLevel_, 5, 1, 1, 2);
  archivesToKeep_ = new QSpinBox(optionsGroup_);
  archivesToKeep_->setObjectName("spStore");
  // At least 2 backups are kept. Values Show passes outside 2..50000 are clamped by the spin box.
  archivesToKeep_->setRange(2, 50000);
  archivesToKeep_->setValue(50);
  auto* keep = new QHBoxLayout;
  keep->addWidget(new QLabel("Only keep the last ", optionsGroup_));
  keep->addWidget(archivesToKeep_);
  keep->addWidget(new QLabel("backups", optionsGroup_));
  keep->addStretch();
  grid->addLayout(keep, 6, 0, 1, 3);
  verifyAfterBackup_ = new QCheckBox("Verify the archive after each backup", optionsGroup_);
  verifyAfterBackup_->setObjectName("CheckBoxVerify");
  verifyAfterBackup_->setToolTip("Reads the new archive back before old backups are deleted");
  grid->addWidget(verifyAfterBackup_, 7, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(8, 1);

  connect(usePassword_, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
  connect(storeComment_, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
  return optionsGroup_;
}

QWidget* BackupTab::BuildSchedule() {
  scheduleGroup_ = Group("GroupSche", "Schedule", this);
  auto* grid = new QGridLayout(scheduleGroup_);
  noScheduleMode_ = new QRadioButton("None", scheduleGroup_);
  noScheduleMode_->setObjectName("radioNone");
  noScheduleMode_->setChecked(true);
  dailyAtMode_ = new QRadioButton("Daily once at", scheduleGroup_);
  dailyAtMode_->setObjectName("radioOnce");
  everyMinutesMode_ = new QRadioButton("Daily every", scheduleGroup_);
  everyMinutesMode_->setObjectName("radioDaily");
  weeklyMode_ = new QRadioButton("Weekly every on", scheduleGroup_);
  weeklyMode_->setObjectName("radioWeekly");
  dailyTime_ = new QTimeEdit(QTime(12, 0, 0), scheduleGroup_);
  dailyTime_->setObjectName("DateTimePicker1");
  dailyTime_->setDisplayFormat("HH:mm:ss");
  everyMinutes_ = new QSpinBox(scheduleGroup_);
  everyMinutes_->setObjectName("SpinEditNumber");
  // The interval runs from 2 to 1000 minutes and starts at 2.
  everyMinutes_->setRange(2, 1000);
  everyMinutes_->setValue(2);
  weekDay_ = new QComboBox(scheduleGroup_);
  weekDay_->setObjectName("cbWeekly");
  // The combo index equals the day number passed to WeekDayName, and CurrentScheduleInputs reports
  // that index as weekDay.
  for (int d = 0; d < 7; ++d) weekDay_->addItem(Q(std::string(core::WeekDayName(d))));
  // No day is selected until weekly mode is chosen; OnScheduleModeChanged then selects index 0.
  weekDay_->setCurrentIndex(-1);
  minutesLabel_ = new QLabel("minutes", scheduleGroup_);
  minutesLabel_->setObjectName("cbhour");
  grid->addWidget(noScheduleMode_, 0, 0);
  grid->addWidget(dailyAtMode_, 1, 0);
  grid->addWidget(dailyTime_, 1, 1);
  auto* later = new QLabel("later", scheduleGroup_);
  later->setObjectName("Label12");
  grid->addWidget(later, 1, 2);
  grid->addWidget(everyMinutesMode_, 2, 0);
  grid->addWidget(everyMinutes_, 2, 1);
  grid->addWidget(minutesLabel_, 2, 2);
  grid->addWidget(weeklyMode_, 3, 0);
  grid->addWidget(weekDay_, 3, 1);
  auto* noon = new QLabel("12:00:00", scheduleGroup_);
  noon->setObjectName("Label13");
  grid->addWidget(noon, 3, 2);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(4, 1);
  // As with the suffix buttons, only the button turning on triggers a reaction, once per change.
  for (QRadioButton* r : {noScheduleMode_, dailyAtMode_, everyMinutesMode_, weeklyMode_})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) OnScheduleModeChanged();
    });
  return scheduleGroup_;
}

// Collects all schedule inputs whatever the mode; StoreScheduleInputs decides what to keep.
core::ScheduleInputs BackupTab::CurrentScheduleInputs() const {
  core::ScheduleInputs s;
  // If none of None, Weekly or EveryMinutes is checked, the mode is DailyAt.
  s.mode = noScheduleMode_->isChecked()     ? core::ScheduleMode::None
           : weeklyMode_->isChecked()       ? core::ScheduleMode::Weekly
           : everyMinutesMode_->isChecked() ? core::ScheduleMode::EveryMinutes
                                            : core::ScheduleMode::DailyAt;
  // Seconds since midnight, for example 12:00:00 is 43,200,000 ms, which gives 43200.
  s.timeOfDay = dailyTime_->time().msecsSinceStartOfDay() / 1000;
  s.minutes = everyMinutes_->value();
  // This is -1 while no weekday is selected.
  s.weekDay = weekDay_->currentIndex();
  return s;
}

// Any suffix other than None or Date selects the Number button.
QRadioButton* BackupTab::SuffixButton(core::ArchiveSuffix suffix) const {
  switch (suffix) {
    case core::ArchiveSuffix::None:
      return noSuffix_;
    case core::ArchiveSuffix::Date:
      return dateSuffix_;
    default:
      return numberSuffix_;
  }
}

// Enabling comes first, so the number boxes are usable for the new suffix before the name is
// recomposed and the note refreshed.
void BackupTab::OnSuffixChanged() {
  ApplyEnabling();
  ComposeArchiveName();
  ShowSuffixNote();
}

// Reads the whole form only to get its suffix. An empty note also clears the text, so a hidden
// label keeps no stale note.
void BackupTab::ShowSuffixNote() {
  core::ProjectForm m;
  ReadInto(m);
  const std::optional<std::string> note = core::SuffixNote(m.suffix, settings_);
  suffixNote_->setText(note ? Q(*note) : QString());
  suffixNote_->setVisible(note.has_value());
}

void BackupTab::OnScheduleModeChanged() {
  // Gives a freshly chosen weekly mode day 0 instead of -1 from the untouched combo.
  if (weeklyMode_->isChecked() && weekDay_->currentIndex() < 0) weekDay_->setCurrentIndex(0);
  ApplyEnabling();
}

// Form-dependent inputs follow ComputeEnablement on the current widget values. The schedule
// editors follow their radio buttons directly, each enabled only while its mode is checked.
void BackupTab::ApplyEnabling() {
  core::ProjectForm m;
  ReadInto(m);
  const core::FormEnablement e = core::ComputeEnablement(m);
  nextNumber_->setEnabled(e.numberBoxes);
  numberStep_->setEnabled(e.numberBoxes);
  numberStepLabel_->setEnabled(e.numberBoxes);
  password_->setEnabled(e.password);
  passwordAgain_->setEnabled(e.passwordAgain);
  encryption_->setEnabled(e.encryption);
  comment_->setEnabled(e.comment);
  useLastBackupTime_->setEnabled(e.useLastBackupTime);
  newerThanDate_->setEnabled(e.newerThan);
  newerThanTime_->setEnabled(e.newerThan);
  dailyTime_->setEnabled(dailyAtMode_->isChecked());
  everyMinutes_->setEnabled(everyMinutesMode_->isChecked());
  minutesLabel_->setEnabled(everyMinutesMode_->isChecked());
  weekDay_->setEnabled(weeklyMode_->isChecked());
}

void BackupTab::ComposeArchiveName() {
  // While Show or ClearProject is filling widgets, every setText or setValue fires change signals.
  // Without this guard they would overwrite the file name with one composed from a half-loaded
  // form.
  if (showing_) return;
  core::ProjectForm m;
  ReadInto(m);
  // The injected clock, when set, decides the date used for the name; otherwise the current time
  // is used.
  core::ComposeArchivePath(m, settings_, clock_ ? clock_() : base::DateTime::Now());
  archivePath_->setText(Q(m.archivePath));
}

void BackupTab::Show(const core::ProjectForm& m) {
  // showing_ blocks only ComposeArchiveName. The toggles below still reach ApplyEnabling,
  // ShowSuffixNote and OnScheduleModeChanged on a partly loaded form.
  showing_ = true;
  prefix_->setText(Q(m.prefix));
  SuffixButton(m.suffix)->setChecked(true);
  nextNumber_->setValue(m.nextNumber.value);
  numberStep_->setValue(m.numberStep.value);
  // currentSavePath_ has no widget; it is kept here so that ReadInto returns it unchanged.
  currentSavePath_ = m.currentSavePath;
  archivePath_->setText(Q(m.archivePath));
  SetEntries(sources_, m.sources);
  SetEntries(exclusions_, m.exclusions);
  includeSubfolders_->setChecked(m.includeSubfolders);
  usePassword_->setChecked(m.usePassword);
  ShowEncryption(encryption_, m.encryption);
  password_->setText(Q(m.password));
  passwordAgain_->setText(Q(m.passwordAgain));
  storePaths_->setChecked(m.storePaths);
  storeComment_->setChecked(m.storeComment);
  comment_->setText(Q(m.comment));

  // Starting from the widgets' current inputs means any field LoadScheduleInputs leaves untouched
  // keeps the value already shown.
  core::ScheduleInputs s = CurrentScheduleInputs();
  core::LoadScheduleInputs(m.scheduleMode, m.scheduleParameter, s);
  // timeOfDay is in seconds and the editor takes milliseconds, for example 43200 becomes
  // 43,200,000, which is 12:00:00.
  dailyTime_->setTime(QTime::fromMSecsSinceStartOfDay(static_cast<int>(s.timeOfDay) * 1000));
  everyMinutes_->setValue(s.minutes);
  QRadioButton* modes[4] = {dailyAtMode_, everyMinutesMode_, weeklyMode_, noScheduleMode_};
  // The radio button is picked by the numeric value of s.mode. A value outside 0..3 leaves
  // whichever button was already checked.
  const int mode = static_cast<int>(s.mode);
  if (mode >= 0 && mode <= 3) modes[mode]->setChecked(true);
  // After the radio button: a stored day that matches none leaves no day selected.
  weekDay_->setCurrentIndex(s.weekDay);

  compressionLevel_->setValue(m.compressionLevel.value);
  archivesToKeep_->setValue(m.archivesToKeep.value);
  onlyNewerFiles_->setChecked(m.onlyNewerFiles);
  useLastBackupTime_->setChecked(m.useLastBackupTime);
  verifyAfterBackup_->setChecked(m.verifyAfterBackup);
  // One stored DateTime feeds both editors, and ReadInto joins them back with FromQt.
  newerThanDate_->setDate(ToQDate(m.newerThan));
  newerThanTime_->setTime(ToQTime(m.newerThan));
  // Cleared before the final calls, so they work on the complete form and correct the states set
  // by toggles during loading.
  showing_ = false;
  ApplyEnabling();
  ShowSuffixNote();
}

// The inverse of Show: every ProjectForm field is read back from its widget, or from
// currentSavePath_, which has no widget.
void BackupTab::ReadInto(core::ProjectForm& m) const {
  m.prefix = S(prefix_->text());
  m.suffix = noSuffix_->isChecked()     ? core::ArchiveSuffix::None
             : dateSuffix_->isChecked() ? core::ArchiveSuffix::Date
                                        : core::ArchiveSuffix::Number;
  m.nextNumber.Set(nextNumber_->value());
  m.numberStep.Set(numberStep_->value());
  m.currentSavePath = currentSavePath_;
  m.archivePath = S(archivePath_->text());
  m.sources = Entries(sources_);
  m.exclusions = Entries(exclusions_);
  m.includeSubfolders = includeSubfolders_->isChecked();
  m.usePassword = usePassword_->isChecked();
  m.encryption = ChosenEncryption(encryption_);
  m.password = S(password_->text());
  m.passwordAgain = S(passwordAgain_->text());
  m.storePaths = storePaths_->isChecked();
  m.storeComment = storeComment_->isChecked();
  m.comment = S(comment_->text());
  const core::ScheduleInputs s = CurrentScheduleInputs();
  core::StoreScheduleInputs(s, m.scheduleMode, m.scheduleParameter);
  m.compressionLevel.Set(compressionLevel_->value());
  m.archivesToKeep.Set(archivesToKeep_->value());
  m.onlyNewerFiles = onlyNewerFiles_->isChecked();
  m.useLastBackupTime = useLastBackupTime_->isChecked();
  m.verifyAfterBackup = verifyAfterBackup_->isChecked();
  m.newerThan = FromQt(newerThanDate_->date(), newerThanTime_->time());
}

// In Qt, a disabled group box disables every child, so this one switch covers all inputs of a
// group.
void BackupTab::SetGroupsEnabled(bool enabled) {
  for (QGroupBox* g : {sourceGroup_, destinationGroup_, optionsGroup_, scheduleGroup_})
    g->setEnabled(enabled);
}

void BackupTab::FocusFirstSource() {
  // Does nothing while the source group is disabled or holds no entries, so row 0 always exists
  // when it is selected.
  if (!sourceGroup_->isEnabled() || sources_->count() == 0) return;
  sources_->setFocus();
  sources_->setCurrentRow(0);
}

// Only the prefix, file name and both lists are emptied; every other input keeps its value. The
// guard stops clearing the prefix from composing a new file name.
void BackupTab::ClearProject() {
  showing_ = true;
  prefix_->clear();
  archivePath_->clear();
  sources_->clear();
  exclusions_->clear();
  showing_ = false;
}

}  // namespace gui
