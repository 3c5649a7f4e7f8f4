// The Backup tab: layout of its four group boxes and the binding of their inputs to the model.
#include "app/TBackupTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Schedule.h"
#include "core/ScheduleInputs.h"
#include "dialogs/GuiText.h"
#include "dialogs/SourceListCommands.h"

namespace gui {

namespace {

QDate ToQDate(const zip::DateTime& t) {
  const zip::DateParts p = t.Parts();
  return QDate(p.year, p.month, p.day);
}

// Hours, minutes and seconds only; Show pairs this with ToQDate so one stored instant fills both
// pickers.
QTime ToQTime(const zip::DateTime& t) {
  const zip::DateParts p = t.Parts();
  return QTime(p.hour, p.minute, p.second);
}

// Joins the two pickers back into one value for ReadInto. When FromParts yields no value for the
// given parts, the result is a default-constructed zip::DateTime rather than an error, so a
// combination FromParts rejects is stored as that default.
zip::DateTime FromQt(const QDate& d, const QTime& t) {
  return zip::DateTime::FromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second())
      .value_or(zip::DateTime());
}

// Flat tool button for the list commands and the folder button; with autoRaise the frame is drawn
// only under the mouse.
QToolButton* SmallButton(QWidget* parent, const char* name, const QString& hint,
                         const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setAutoRaise(true);
  return b;
}

// Group box with a bold caption. Qt passes a widget's font on to children that set none of their
// own, so the constructor later gives every child the regular face through RegularFont.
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

// Builds the four groups into a 2x2 grid: Source and Destination in the left column, Options and
// Schedule in the right. The columns share spare width 3:2, and the top row takes the spare
// height. settings is held by reference, so later changes to the caller's settings reach
// ComposeArchiveName.
TBackupTab::TBackupTab(const core::GlobalSettings& settings, std::function<zip::DateTime()> clock,
                       QWidget* parent)
    : QWidget(parent), settings_(settings), clock_(std::move(clock)) {
  setObjectName("Tabbackup");
  auto* grid = new QGridLayout(this);
  grid->addWidget(BuildSource(), 0, 0);
  grid->addWidget(BuildDestination(), 1, 0);
  grid->addWidget(BuildOptions(), 0, 1);
  grid->addWidget(BuildSchedule(), 1, 1);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  grid->setRowStretch(0, 1);
  // Runs after all four Build calls so every descendant exists. Each one gets an explicit regular
  // font, which leaves only the group captions bold.
  for (QGroupBox* g : {GroupSource, GroupDes, GroupOption, GroupSche})
    for (QWidget* child : g->findChildren<QWidget*>()) RegularFont(child);
  // The tab starts with its groups disabled, as in browse mode. ApplyEnabling then sets each
  // input's state so it is right as soon as the groups are enabled.
  SetGroupsEnabled(false);
  ApplyEnabling();
}

// Builds the column of six buttons beside a list. names holds the buttons' object names in the
// same order as the table below, and each click runs the matching command on this list only. The
// source and exclusion lists therefore get separate columns with the same behaviour.
QWidget* TBackupTab::ListButtons(QListWidget* list, const char* names[6]) {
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
      {"Select files by wildcard", QIcon(":/icons/pattern.svg"), &AddEntryByWildcard},
      {"Select files by filename", QIcon(":/icons/file.svg"), &AddEntriesByFileName},
      {"Up a item", style()->standardIcon(QStyle::SP_ArrowUp), &MoveEntryUp},
      {"Down a item", style()->standardIcon(QStyle::SP_ArrowDown), &MoveEntryDown},
      {"Delete a item", QIcon(":/icons/delete.svg"), &DeleteSelectedEntry},
      {"Delete all items", QIcon(":/icons/cancel.svg"), &DeleteAllEntries},
  };
  for (int i = 0; i < 6; ++i) {
    QToolButton* b = SmallButton(column, names[i], buttons[i].hint, buttons[i].icon);
    auto command = buttons[i].command;
    // The function pointer is copied into the lambda because buttons is a local array that is gone
    // by the time a click arrives.
    connect(b, &QToolButton::clicked, this, [list, command] { command(list); });
    v->addWidget(b);
  }
  // The stretch keeps the buttons packed at the top when the list is taller than the column.
  v->addStretch();
  return column;
}

QWidget* TBackupTab::BuildSource() {
  GroupSource = Group("GroupSource", "Source", this);
  auto* grid = new QGridLayout(GroupSource);
  ListboxBackup = new QListWidget(GroupSource);
  ListboxBackup->setObjectName("ListboxBackup");
  ListBoxNobackup = new QListWidget(GroupSource);
  ListBoxNobackup->setObjectName("ListBoxNobackup");
  for (QListWidget* l : {ListboxBackup, ListBoxNobackup}) {
    l->setIconSize(QSize(14, 14));
    l->setMinimumWidth(300);
  }
  ListboxBackup->setMinimumHeight(96);
  ListBoxNobackup->setMinimumHeight(64);
  // Object names for the six buttons, in the order of ListButtons' table: wildcard, file name, up,
  // down, delete and delete all.
  static const char* backupNames[6] = {"Button1", "Button2", "SpeedButton3",
                                       "SpeedButton4", "Button4", "SpeedButton1"};
  static const char* excludeNames[6] = {"Button6", "Button3", "SpeedButton6",
                                        "SpeedButton5", "Button5", "SpeedButton2"};
  grid->addWidget(new QLabel("Select files to backup", GroupSource), 0, 0, 1, 2);
  grid->addWidget(ListboxBackup, 1, 0);
  grid->addWidget(ListButtons(ListboxBackup, backupNames), 1, 1);
  includeSubfolders = new QCheckBox(
      "Include Subdirectories ( if checked, it will also look for the files in subfolders )",
      GroupSource);
  includeSubfolders->setObjectName("radioyes");
  grid->addWidget(includeSubfolders, 2, 0, 1, 2);

  auto* newer = new QHBoxLayout;
  CheckBoxAddNewer = new QCheckBox("Only files newer than", GroupSource);
  CheckBoxAddNewer->setObjectName("CheckBoxAddNewer");
  DateTimePickerToday = new QDateEdit(GroupSource);
  DateTimePickerToday->setObjectName("DateTimePickerToday");
  DateTimePickerToday->setDisplayFormat("yyyy-MM-dd");
  DateTimePickerToday->setCalendarPopup(true);
  DateTimePickerTime = new QTimeEdit(GroupSource);
  DateTimePickerTime->setObjectName("DateTimePickerTime");
  DateTimePickerTime->setDisplayFormat("HH:mm:ss");
  CheckBoxToday = new QCheckBox("Use last backup date", GroupSource);
  CheckBoxToday->setObjectName("CheckBoxToday");
  newer->addWidget(CheckBoxAddNewer);
  newer->addWidget(DateTimePickerToday);
  newer->addWidget(DateTimePickerTime);
  newer->addWidget(CheckBoxToday);
  newer->addStretch();
  grid->addLayout(newer, 3, 0, 1, 2);

  grid->addWidget(new QLabel("Select files to exclude", GroupSource), 4, 0, 1, 2);
  grid->addWidget(ListBoxNobackup, 5, 0);
  grid->addWidget(ListButtons(ListBoxNobackup, excludeNames), 5, 1);
  // The include list gets three parts of the spare height and the exclude list two.
  grid->setRowStretch(1, 3);
  grid->setRowStretch(5, 2);

  // Both checkboxes change which date inputs ApplyEnabling turns on, so each toggle runs it again.
  connect(CheckBoxAddNewer, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
  connect(CheckBoxToday, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
  return GroupSource;
}

QWidget* TBackupTab::BuildDestination() {
  GroupDes = Group("GroupDes", "Destination", this);
  auto* grid = new QGridLayout(GroupDes);
  EditPrefix = new QLineEdit(GroupDes);
  EditPrefix->setObjectName("EditPrefix");
  grid->addWidget(new QLabel("Prefix:", GroupDes), 0, 0);
  grid->addWidget(EditPrefix, 0, 1, 1, 5);

  RadioUseNone = new QRadioButton("None", GroupDes);
  RadioUseNone->setObjectName("RadioUseNone");
  RadioUseDate = new QRadioButton("Date", GroupDes);
  RadioUseDate->setObjectName("RadioUseDate");
  RadioUserNumber = new QRadioButton("Number", GroupDes);
  RadioUserNumber->setObjectName("RadioUserNumber");
  // Number is the suffix until Show sets the stored one.
  RadioUserNumber->setChecked(true);
  nextNumber = new QSpinBox(GroupDes);
  nextNumber->setObjectName("rxSpinvalue");
  // Both number boxes accept 1..1000. setValue in Show clamps a stored value outside that range: 0
  // shows as 1, and ReadInto then reads back 1.
  nextNumber->setRange(1, 1000);
  RxSpinIncrease = new QSpinBox(GroupDes);
  RxSpinIncrease->setObjectName("RxSpinIncrease");
  RxSpinIncrease->setRange(1, 1000);
  LabelNextIncrease = new QLabel("Next increase:", GroupDes);
  auto* suffix = new QHBoxLayout;
  suffix->addWidget(RadioUseNone);
  suffix->addWidget(RadioUseDate);
  suffix->addWidget(RadioUserNumber);
  suffix->addWidget(nextNumber);
  suffix->addSpacing(16);
  suffix->addWidget(LabelNextIncrease);
  suffix->addWidget(RxSpinIncrease);
  suffix->addStretch();
  grid->addWidget(new QLabel("Suffix:", GroupDes), 1, 0);
  grid->addLayout(suffix, 1, 1, 1, 5);

  EditFilename = new QLineEdit(GroupDes);
  EditFilename->setObjectName("EditFilename");
  SpSelectDirectory = SmallButton(GroupDes, "SpSelectDirectory", "Select directory to save",
                                  QIcon(":/icons/folder.svg"));
  grid->addWidget(new QLabel("Filename:", GroupDes), 3, 0);
  grid->addWidget(EditFilename, 3, 1, 1, 4);
  grid->addWidget(SpSelectDirectory, 3, 5);
  grid->setColumnStretch(5, 0);
  grid->setColumnStretch(1, 1);

  // toggled fires both for the button losing the check and for the one gaining it. Reacting only
  // to on runs the handler once per change.
  for (QRadioButton* r : {RadioUseNone, RadioUseDate, RadioUserNumber})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) RadioUseNoneClick();
    });
  // Each input that makes up the name recomposes the file-name field. EditFilename has no handler
  // of its own, so a name typed by hand stays until one of these inputs changes.
  connect(EditPrefix, &QLineEdit::textChanged, this, [this] { ComposeArchiveName(); });
  connect(nextNumber, &QSpinBox::valueChanged, this, [this] { ComposeArchiveName(); });
  connect(RxSpinIncrease, &QSpinBox::valueChanged, this, [this] { ComposeArchiveName(); });
  // onSelectDirectory may be unset, and then the button does nothing.
  connect(SpSelectDirectory, &QToolButton::clicked, this, [this] {
    if (onSelectDirectory) onSelectDirectory();
  });
  return GroupDes;
}

QWidget* TBackupTab::BuildOptions() {
  GroupOption = Group("GroupOption", "Options", this);
  auto* grid = new QGridLayout(GroupOption);
  CheckBoxPassword = new QCheckBox("Use password protect Zip file:", GroupOption);
  CheckBoxPassword->setObjectName("CheckBoxPassword");
  EditPassword = new QLineEdit(GroupOption);
  EditPassword->setObjectName("EditPassword");
  EditConfirmPassword = new QLineEdit(GroupOption);
  EditConfirmPassword->setObjectName("EditConfirmPassword");
  for (QLineEdit* e : {EditPassword, EditConfirmPassword}) e->setEchoMode(QLineEdit::Password);
  grid->addWidget(CheckBoxPassword, 0, 0, 1, 3);
  grid->addWidget(new QLabel("Enter Password:", GroupOption), 1, 0);
  grid->addWidget(EditPassword, 1, 1, 1, 2);
  grid->addWidget(new QLabel("Retype Password:", GroupOption), 2, 0);
  grid->addWidget(EditConfirmPassword, 2, 1, 1, 2);
  CheckBoxpath = new QCheckBox("Save full path information to Zip", GroupOption);
  CheckBoxpath->setObjectName("CheckBoxpath");
  grid->addWidget(CheckBoxpath, 3, 0, 1, 3);
  CheckBoxcomment = new QCheckBox("Add comment:", GroupOption);
  CheckBoxcomment->setObjectName("CheckBoxcomment");
  Editcomment = new QLineEdit(GroupOption);
  Editcomment->setObjectName("Editcomment");
  grid->addWidget(CheckBoxcomment, 4, 0);
  grid->addWidget(Editcomment, 4, 1, 1, 2);
  Trackbar1 = new QSlider(Qt::Horizontal, GroupOption);
  Trackbar1->setObjectName("Trackbar1");
  // Compression levels run from 0 to 9. A page step of 1 makes each page click move by a single
  // level.
  Trackbar1->setRange(0, 9);
  Trackbar1->setValue(7);
  Trackbar1->setTickPosition(QSlider::TicksBelow);
  Trackbar1->setPageStep(1);
  Trackbar1->setToolTip("A value of 9 has the highest compression ratio");
  grid->addWidget(new QLabel("Compression ratio:", GroupOption), 5, 0);
  grid->addWidget(Trackbar1, 5, 1, 1, 2);
  archivesToKeep = new QSpinBox(GroupOption);
  archivesToKeep->setObjectName("spStore");
  // At least two backups are kept. A stored value outside 2..50000 is clamped when Show sets it.
  archivesToKeep->setRange(2, 50000);
  archivesToKeep->setValue(50);
  auto* keep = new QHBoxLayout;
  keep->addWidget(new QLabel("Only keep the last ", GroupOption));
  keep->addWidget(archivesToKeep);
  keep->addWidget(new QLabel("backups", GroupOption));
  keep->addStretch();
  grid->addLayout(keep, 6, 0, 1, 3);
  CheckBoxVerify = new QCheckBox("Verify the archive after each backup", GroupOption);
  CheckBoxVerify->setObjectName("CheckBoxVerify");
  CheckBoxVerify->setToolTip("Reads the new archive back before old backups are deleted");
  grid->addWidget(CheckBoxVerify, 7, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  // Row 8 is empty; its stretch holds the inputs at the top of the group.
  grid->setRowStretch(8, 1);

  // These two checkboxes decide whether the password fields and the comment field are enabled.
  connect(CheckBoxPassword, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
  connect(CheckBoxcomment, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
  return GroupOption;
}

QWidget* TBackupTab::BuildSchedule() {
  GroupSche = Group("GroupSche", "Schedule", this);
  auto* grid = new QGridLayout(GroupSche);
  radioNone = new QRadioButton("None", GroupSche);
  radioNone->setObjectName("radioNone");
  radioNone->setChecked(true);
  radioOnce = new QRadioButton("Daily once at", GroupSche);
  radioOnce->setObjectName("radioOnce");
  radioDaily = new QRadioButton("Daily every", GroupSche);
  radioDaily->setObjectName("radioDaily");
  radioWeekly = new QRadioButton("Weekly every on", GroupSche);
  radioWeekly->setObjectName("radioWeekly");
  DateTimePicker1 = new QTimeEdit(QTime(12, 0, 0), GroupSche);
  DateTimePicker1->setObjectName("DateTimePicker1");
  DateTimePicker1->setDisplayFormat("HH:mm:ss");
  SpinEditNumber = new QSpinBox(GroupSche);
  SpinEditNumber->setObjectName("SpinEditNumber");
  // The every-N-minutes interval has a minimum of 2.
  SpinEditNumber->setRange(2, 1000);
  SpinEditNumber->setValue(2);
  cbWeekly = new QComboBox(GroupSche);
  cbWeekly->setObjectName("cbWeekly");
  // Items 0..6 are WeekDayName(0..6), so the combo index is the weekDay value that
  // CurrentScheduleInputs stores.
  for (int d = 0; d < 7; ++d) cbWeekly->addItem(Q(std::string(core::WeekDayName(d))));
  // The combo starts with no day selected (index -1). radioNoneClick picks the first day when
  // Weekly is chosen without one.
  cbWeekly->setCurrentIndex(-1);
  auto* cbhour = new QLabel("minutes", GroupSche);
  cbhour->setObjectName("cbhour");
  grid->addWidget(radioNone, 0, 0);
  grid->addWidget(radioOnce, 1, 0);
  grid->addWidget(DateTimePicker1, 1, 1);
  auto* later = new QLabel("later", GroupSche);
  later->setObjectName("Label12");
  grid->addWidget(later, 1, 2);
  grid->addWidget(radioDaily, 2, 0);
  grid->addWidget(SpinEditNumber, 2, 1);
  grid->addWidget(cbhour, 2, 2);
  grid->addWidget(radioWeekly, 3, 0);
  grid->addWidget(cbWeekly, 3, 1);
  auto* noon = new QLabel("12:00:00", GroupSche);
  noon->setObjectName("Label13");
  grid->addWidget(noon, 3, 2);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(4, 1);
  // As with the suffix buttons, only the newly checked radio button runs radioNoneClick.
  for (QRadioButton* r : {radioNone, radioOnce, radioDaily, radioWeekly})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) radioNoneClick();
    });
  return GroupSche;
}

// Maps the radio buttons to a mode. None, Weekly and Daily each map from their own button, and
// anything else (radioOnce) maps to DailyAt. timeOfDay is in seconds: 12:00:00 is 43200000 ms,
// which gives 43200. weekDay is -1 when no day is chosen.
core::ScheduleInputs TBackupTab::CurrentScheduleInputs() const {
  core::ScheduleInputs s;
  s.mode = radioNone->isChecked()     ? core::ScheduleMode::None
           : radioWeekly->isChecked() ? core::ScheduleMode::Weekly
           : radioDaily->isChecked()  ? core::ScheduleMode::EveryMinutes
                                      : core::ScheduleMode::DailyAt;
  s.timeOfDay = DateTimePicker1->time().msecsSinceStartOfDay() / 1000;
  s.minutes = SpinEditNumber->value();
  s.weekDay = cbWeekly->currentIndex();
  return s;
}

// Any suffix other than None or Date selects the Number button. This matches ReadInto, which reads
// Number whenever neither of the other two is checked.
QRadioButton* TBackupTab::SuffixButton(core::ArchiveSuffix suffix) const {
  switch (suffix) {
    case core::ArchiveSuffix::None:
      return RadioUseNone;
    case core::ArchiveSuffix::Date:
      return RadioUseDate;
    default:
      return RadioUserNumber;
  }
}

// A suffix change affects both the number boxes' enabling and the composed name.
void TBackupTab::RadioUseNoneClick() {
  ApplyEnabling();
  ComposeArchiveName();
}

void TBackupTab::radioNoneClick() {
  // Weekly without a day would store -1, so day 0 is picked to give the mode a usable day.
  if (radioWeekly->isChecked() && cbWeekly->currentIndex() < 0) cbWeekly->setCurrentIndex(0);
  ApplyEnabling();
}

// Reads the whole form into a temporary model and lets core::ComputeEnablement decide the option
// inputs. The schedule inputs follow their own radio buttons directly here. These states only show
// while the group boxes are enabled, because a disabled group disables all its children.
void TBackupTab::ApplyEnabling() {
  core::ProjectForm m;
  ReadInto(m);
  const core::FormEnablement e = core::ComputeEnablement(m);
  nextNumber->setEnabled(e.numberBoxes);
  RxSpinIncrease->setEnabled(e.numberBoxes);
  LabelNextIncrease->setEnabled(e.numberBoxes);
  EditPassword->setEnabled(e.password);
  EditConfirmPassword->setEnabled(e.passwordAgain);
  Editcomment->setEnabled(e.comment);
  CheckBoxToday->setEnabled(e.useLastBackupTime);
  DateTimePickerToday->setEnabled(e.newerThan);
  DateTimePickerTime->setEnabled(e.newerThan);
  DateTimePicker1->setEnabled(radioOnce->isChecked());
  SpinEditNumber->setEnabled(radioDaily->isChecked());
  // Finds the minutes label by the object name set in BuildSchedule. Renaming it there would make
  // findChild return null here.
  GroupSche->findChild<QLabel*>("cbhour")->setEnabled(radioDaily->isChecked());
  cbWeekly->setEnabled(radioWeekly->isChecked());
}

void TBackupTab::ComposeArchiveName() {
  // Skipped while Show or ClearProject fill the inputs. Otherwise their change signals would
  // replace the model's file name with a freshly composed one.
  if (showing_) return;
  core::ProjectForm m;
  ReadInto(m);
  // ComposeArchivePath writes m.archivePath from the form's inputs and the settings. It uses the
  // injected clock when one is set, so a date suffix follows that clock.
  core::ComposeArchivePath(m, settings_, clock_ ? clock_() : zip::DateTime::Now());
  EditFilename->setText(Q(m.archivePath));
}

// Fills every input from the model. Setting the inputs fires their change signals; showing_ keeps
// those signals from recomposing the file name. ApplyEnabling at the end settles the enabled
// states once every input holds the model.
void TBackupTab::Show(const core::ProjectForm& m) {
  showing_ = true;
  EditPrefix->setText(Q(m.prefix));
  SuffixButton(m.suffix)->setChecked(true);
  nextNumber->setValue(m.nextNumber.value);
  RxSpinIncrease->setValue(m.numberStep.value);
  currentSavePath_ = m.currentSavePath;
  EditFilename->setText(Q(m.archivePath));
  SetEntries(ListboxBackup, m.sources);
  SetEntries(ListBoxNobackup, m.exclusions);
  includeSubfolders->setChecked(m.includeSubfolders);
  CheckBoxPassword->setChecked(m.usePassword);
  EditPassword->setText(Q(m.password));
  EditConfirmPassword->setText(Q(m.passwordAgain));
  CheckBoxpath->setChecked(m.storePaths);
  CheckBoxcomment->setChecked(m.storeComment);
  Editcomment->setText(Q(m.comment));

  // Starts from the inputs as they are, so any field LoadScheduleInputs leaves alone keeps its
  // current value.
  core::ScheduleInputs s = CurrentScheduleInputs();
  core::LoadScheduleInputs(m.scheduleMode, m.scheduleParameter, s);
  // timeOfDay is in seconds; for example, 43200 becomes 43200000 ms, which is 12:00:00.
  DateTimePicker1->setTime(QTime::fromMSecsSinceStartOfDay(static_cast<int>(s.timeOfDay) * 1000));
  SpinEditNumber->setValue(s.minutes);
  // This array is indexed by the integer value of s.mode, so its order has to follow
  // core::ScheduleMode's numbering. A value outside 0..3 leaves the radio buttons as they were.
  QRadioButton* modes[4] = {radioOnce, radioDaily, radioWeekly, radioNone};
  const int mode = static_cast<int>(s.mode);
  // Checking radioWeekly runs radioNoneClick, which selects day 0 when no day is set. The stored
  // day is therefore written only after this line.
  if (mode >= 0 && mode <= 3) modes[mode]->setChecked(true);
  // After the radio button: a stored day that matches none leaves no day selected.
  cbWeekly->setCurrentIndex(s.weekDay);

  Trackbar1->setValue(m.compressionLevel.value);
  archivesToKeep->setValue(m.archivesToKeep.value);
  CheckBoxAddNewer->setChecked(m.onlyNewerFiles);
  CheckBoxToday->setChecked(m.useLastBackupTime);
  CheckBoxVerify->setChecked(m.verifyAfterBackup);
  DateTimePickerToday->setDate(ToQDate(m.newerThan));
  DateTimePickerTime->setTime(ToQTime(m.newerThan));
  // Cleared before ApplyEnabling so that later edits recompose the name again.
  showing_ = false;
  ApplyEnabling();
}

// Writes every input into model. Fields the tab has no input for keep whatever the caller had in
// them.
void TBackupTab::ReadInto(core::ProjectForm& m) const {
  m.prefix = S(EditPrefix->text());
  // Number is the fallback when neither None nor Date is checked.
  m.suffix = RadioUseNone->isChecked()   ? core::ArchiveSuffix::None
             : RadioUseDate->isChecked() ? core::ArchiveSuffix::Date
                                         : core::ArchiveSuffix::Number;
  m.nextNumber.Set(nextNumber->value());
  m.numberStep.Set(RxSpinIncrease->value());
  m.currentSavePath = currentSavePath_;
  m.archivePath = S(EditFilename->text());
  m.sources = Entries(ListboxBackup);
  m.exclusions = Entries(ListBoxNobackup);
  m.includeSubfolders = includeSubfolders->isChecked();
  m.usePassword = CheckBoxPassword->isChecked();
  m.password = S(EditPassword->text());
  m.passwordAgain = S(EditConfirmPassword->text());
  m.storePaths = CheckBoxpath->isChecked();
  m.storeComment = CheckBoxcomment->isChecked();
  m.comment = S(Editcomment->text());
  const core::ScheduleInputs s = CurrentScheduleInputs();
  // StoreScheduleInputs turns the schedule inputs into the stored mode and parameter.
  core::StoreScheduleInputs(s, m.scheduleMode, m.scheduleParameter);
  m.compressionLevel.Set(Trackbar1->value());
  m.archivesToKeep.Set(archivesToKeep->value());
  m.onlyNewerFiles = CheckBoxAddNewer->isChecked();
  m.useLastBackupTime = CheckBoxToday->isChecked();
  m.verifyAfterBackup = CheckBoxVerify->isChecked();
  m.newerThan = FromQt(DateTimePickerToday->date(), DateTimePickerTime->time());
}

// Disabling a group box disables all its children, whatever ApplyEnabling set. Those states come
// back when the group is enabled again.
void TBackupTab::SetGroupsEnabled(bool enabled) {
  for (QGroupBox* g : {GroupSource, GroupDes, GroupOption, GroupSche}) g->setEnabled(enabled);
}

void TBackupTab::FocusFirstSource() {
  // Does nothing in browse mode (group disabled) or when the list is empty.
  if (!GroupSource->isEnabled() || ListboxBackup->count() == 0) return;
  ListboxBackup->setFocus();
  ListboxBackup->setCurrentRow(0);
}

// Clears only the prefix, the file name and the two lists; options and schedule keep their last
// values. showing_ stops the prefix change from composing a new name into the cleared file-name
// field.
void TBackupTab::ClearProject() {
  showing_ = true;
  EditPrefix->clear();
  EditFilename->clear();
  ListboxBackup->clear();
  ListBoxNobackup->clear();
  showing_ = false;
}

}  // namespace gui
