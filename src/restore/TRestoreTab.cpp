// The Restore tab: widgets and their handlers; the decisions live in core/ArchiveFolder and
// core/RestoreRun.
#include "restore/TRestoreTab.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "core/DataFolder.h"
#include "core/RestoreRun.h"
#include "dialogs/GuiText.h"
#include "dialogs/QtPrompts.h"
#include "zip/Exceptions.h"
#include "zip/FileUtils.h"
#include "zip/Prompts.h"
#include "zip/Text.h"

namespace gui {

namespace {

// How long, in seconds, the timed message after a successful copy stays up; passed to
// ShowTimedMessage in MenuCopyClick.
constexpr int kMessageSeconds = 4;
constexpr int kRowHeight = 20;
constexpr int kGridPointSize = 9;
const QColor kHeaderColour(0, 0, 128);  // navy

// Keeps the archive grid's row selections from listing contents while it lives.
class DetachSelect {
 public:
  // This is a counter rather than a flag, so guards can nest. For example, Refresh holds one and
  // ShowArchiveRows takes a second (count 2), and the count drops back to 0 only when both go out
  // of scope. The currentCellChanged handler lists contents only while the count is 0.
  explicit DetachSelect(int& count) : count_(count) { ++count_; }
  ~DetachSelect() { --count_; }
  DetachSelect(const DetachSelect&) = delete;
  DetachSelect& operator=(const DetachSelect&) = delete;

 private:
  int& count_;
};

// True only for a Yes answer; any other result of the message box counts as a refusal.
bool AskWarning(const std::string& text) {
  return zip::ShowMessageBox(text, S(QGuiApplication::applicationDisplayName()),
                             zip::MsgKind::Warning, zip::MsgButtons::YesNo) == zip::MsgResult::Yes;
}

// The grid starts with one row, so a grid that was never filled already shows a single blank row
// under the header. Cells are read-only, and selection works on whole rows.
QTableWidget* MakeGrid(const char* name, const QStringList& headers, QWidget* parent) {
  auto* grid = new QTableWidget(1, static_cast<int>(headers.size()), parent);
  grid->setObjectName(QLatin1String(name));
  grid->setHorizontalHeaderLabels(headers);
  for (int c = 0; c < grid->columnCount(); ++c)
    grid->horizontalHeaderItem(c)->setForeground(kHeaderColour);
  QFont font = grid->font();
  font.setPointSize(kGridPointSize);
  grid->setFont(font);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  grid->setAlternatingRowColors(true);
  return grid;
}

// Fills a grid with rows of cell texts; no rows leave one empty row under the header.
void FillGrid(QTableWidget* grid, const std::vector<std::vector<std::string>>& rows) {
  // Each inner vector must hold at least columnCount cells, since cells are indexed by column
  // without a check. With no rows, the one row left holds empty items, so FileNameAt(0) returns
  // empty; callers read that as "no archive".
  const int columns = grid->columnCount();
  grid->clearContents();
  grid->setRowCount(rows.empty() ? 1 : static_cast<int>(rows.size()));
  for (int r = 0; r < grid->rowCount(); ++r) {
    for (int c = 0; c < columns; ++c) {
      // False only in the empty case, where the single row gets blank items instead of reading
      // past rows.
      const bool filled = !rows.empty();
      auto* item = new QTableWidgetItem(
          filled ? Q(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) : QString());
      grid->setItem(r, c, item);
    }
  }
}

// Starts at the caption for a count of 0; ShowEntryRows and Refresh replace it with the real
// count.
QLabel* CountLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(Q(core::TotalFilesCaption(0)), parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

// Only builds the button; the caller connects clicked to BrowseFolder for its own field.
QToolButton* BrowseButton(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(QStringLiteral("..."));
  button->setToolTip(QStringLiteral("Please select directory"));
  return button;
}

}  // namespace

// Both readers sort by name. The list reader also gets the incomplete-archive callback, so that a
// truncated archive can still be listed.
TRestoreTab::TRestoreTab(RestoreTabHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName(QStringLiteral("TabRestore"));
  listReader_.SortMode = zip::ByName;
  ZipReader1.SortMode = zip::ByName;
  // An archive without an end record (a truncated backup) is listed from its local headers and
  // shown as damaged; a file without any still lists no entries and no message.
  listReader_.OnInCompleteZip = [this](zip::TZipReader&, zip::TIncompleteZipMode& mode) {
    // ListArchiveContents clears this flag before each read and checks it in its EBadZipFile
    // handler to tell a truncated archive from a non-archive.
    listedWithoutEndRecord_ = true;
    mode = zip::izAssumeBad;
  };

  auto* split = new QSplitter(Qt::Vertical, this);
  split->setObjectName(QStringLiteral("SplitterRestore"));
  split->setChildrenCollapsible(false);

  // The builders return nothing, so the two group boxes are found again by the object names the
  // builders give them; renaming either breaks this lookup.
  auto* top = new QWidget(split);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(0, 0, 0, 0);
  BuildFilesGroup(top);
  BuildOptionsGroup(top);
  topLayout->addWidget(findChild<QGroupBox*>(QStringLiteral("GroupBoxFiles")), 1);
  topLayout->addWidget(findChild<QGroupBox*>(QStringLiteral("GroupBoxOptions")), 0);

  auto* bottom = new QWidget(split);
  auto* bottomLayout = new QVBoxLayout(bottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  auto* detailsRow = new QHBoxLayout;
  detailsRow->addWidget(new QLabel(QStringLiteral("Zip file details:"), bottom));
  detailsRow->addStretch(1);
  LabelfileNumber = CountLabel("LabelfileNumber", bottom);
  detailsRow->addWidget(LabelfileNumber);
  bottomLayout->addLayout(detailsRow);
  // Stays hidden until ShowArchiveState has a line to show.
  LabelArchiveState = new QLabel(bottom);
  LabelArchiveState->setObjectName(QStringLiteral("LabelArchiveState"));
  LabelArchiveState->setStyleSheet(QStringLiteral("color: #b00000"));
  LabelArchiveState->setWordWrap(true);
  LabelArchiveState->hide();
  bottomLayout->addWidget(LabelArchiveState);
  StringGrid1 = MakeGrid("StringGrid1",
                         {QStringLiteral("Filename"), QStringLiteral("Size(KB)"),
                          QStringLiteral("Path"), QStringLiteral("Date")},
                         bottom);
  // The contents grid allows one row at a time; only the archive list allows a range.
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setColumnWidth(0, 200);
  StringGrid1->setColumnWidth(1, 70);
  StringGrid1->setColumnWidth(2, 260);
  bottomLayout->addWidget(StringGrid1);

  split->addWidget(top);
  split->addWidget(bottom);
  // Equal stretch factors split extra height evenly between the archive list pane and the contents
  // pane.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);

  // This must come after BuildFilesGroup, because BuildPopupMenu calls PopupMenuStringPopup, which
  // reads row 0 of StringGridZipfilename.
  BuildPopupMenu();
  // A null opener installs the desktop default, so opener_ is always callable.
  SetFileOpener(nullptr);
}

TRestoreTab::~TRestoreTab() = default;

void TRestoreTab::BuildFilesGroup(QWidget* parent) {
  auto* box = new QGroupBox(QStringLiteral("Files"), parent);
  box->setObjectName(QStringLiteral("GroupBoxFiles"));
  auto* grid = new QGridLayout(box);

  grid->addWidget(new QLabel(QStringLiteral("Zip folder:"), box), 0, 0);
  // Read-only, so the folder changes only through the browse button or PageControl1Change; both
  // then list the folder again.
  DirectoryView = new QLineEdit(Q(core::HomeFolder()), box);
  DirectoryView->setObjectName(QStringLiteral("DirectoryView"));
  DirectoryView->setReadOnly(true);
  DirectoryViewButton = BrowseButton("DirectoryViewButton", box);
  auto* folderRow = new QHBoxLayout;
  folderRow->setSpacing(2);
  folderRow->addWidget(DirectoryView, 1);
  folderRow->addWidget(DirectoryViewButton);
  grid->addLayout(folderRow, 0, 1);

  auto* listRow = new QHBoxLayout;
  listRow->addWidget(new QLabel(QStringLiteral("Zip file list:"), box));
  listRow->addStretch(1);
  LabelZipNumber = CountLabel("LabelZipNumber", box);
  listRow->addWidget(LabelZipNumber);
  grid->addLayout(listRow, 1, 0, 1, 2);

  StringGridZipfilename = MakeGrid(
      "StringGridZipfilename",
      {QStringLiteral("Filename"), QStringLiteral("Size(KB)"), QStringLiteral("Date")}, box);
  // Shift+click extends the selection to a range of rows.
  StringGridZipfilename->setSelectionMode(QAbstractItemView::ContiguousSelection);
  StringGridZipfilename->setColumnWidth(0, 240);
  StringGridZipfilename->setColumnWidth(1, 70);
  StringGridZipfilename->setToolTip(
      QStringLiteral("Right-click it to open menu\nDouble-click it to open file\n"
                     "Shift+click to select multi-file"));
  // CustomContextMenu makes Qt emit customContextMenuRequested, which is connected below to pop up
  // PopupMenuString.
  StringGridZipfilename->setContextMenuPolicy(Qt::CustomContextMenu);
  grid->addWidget(StringGridZipfilename, 2, 0, 1, 2);

  connect(DirectoryViewButton, &QToolButton::clicked, this,
          [this] { BrowseFolder(DirectoryView); });
  connect(StringGridZipfilename, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int previousRow, int) {
            // Skips selections made while a DetachSelect is alive, a row of -1 (no current cell),
            // and column-only moves within the same row.
            if (selectDetached_ == 0 && row >= 0 && row != previousRow)
              StringGridZipfilenameSelectCell(row);
          });
  connect(StringGridZipfilename, &QTableWidget::cellDoubleClicked, this,
          [this](int, int) { StringGridZipfilenameDblClick(); });
  connect(StringGridZipfilename, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) {
            // For a table the position arrives in viewport coordinates, so it is mapped from the
            // viewport, not from the table.
            PopupMenuString->popup(StringGridZipfilename->viewport()->mapToGlobal(pos));
          });
}

void TRestoreTab::BuildOptionsGroup(QWidget* parent) {
  auto* box = new QGroupBox(QStringLiteral("Options"), parent);
  box->setObjectName(QStringLiteral("GroupBoxOptions"));
  // Keeps the options column readable; its stretch factor is 0, so the Files group takes the extra
  // width.
  box->setMinimumWidth(260);
  auto* layout = new QVBoxLayout(box);

  layout->addWidget(new QLabel(QStringLiteral("Extract to:"), box));
  DirectoryRestore = new QLineEdit(Q(core::HomeFolder()), box);
  DirectoryRestore->setObjectName(QStringLiteral("DirectoryRestore"));
  DirectoryRestoreButton = BrowseButton("DirectoryRestoreButton", box);
  auto* folderRow = new QHBoxLayout;
  folderRow->setSpacing(2);
  folderRow->addWidget(DirectoryRestore, 1);
  folderRow->addWidget(DirectoryRestoreButton);
  layout->addLayout(folderRow);
  connect(DirectoryRestoreButton, &QToolButton::clicked, this,
          [this] { BrowseFolder(DirectoryRestore); });

  layout->addWidget(new QLabel(QStringLiteral("Input Password ( If has ):"), box));
  EditRestorePassword = new QLineEdit(box);
  EditRestorePassword->setObjectName(QStringLiteral("EditRestorePassword"));
  EditRestorePassword->setEchoMode(QLineEdit::Password);
  layout->addWidget(EditRestorePassword);

  layout->addSpacing(6);
  layout->addWidget(new QLabel(QStringLiteral("Overwrite Mode:"), box));
  overwriteGroup_ = new QButtonGroup(box);
  // Each radio's button id is its overwrite mode's value, which lets CheckedOverwriteMode cast
  // checkedId straight back to the mode.
  const struct {
    const char* name;
    zip::TUZOverwriteMode mode;
  } radios[] = {{"RadioPrompt", zip::Prompt},
                {"RadioAlways", zip::Always},
                {"RadioNever", zip::Never},
                {"RadioNewer", zip::ifNewer},
                {"RadioOlder", zip::ifOlder}};
  for (const auto& r : radios) {
    auto* radio = new QRadioButton(Q(core::OverwriteModeCaption(r.mode)), box);
    radio->setObjectName(QLatin1String(r.name));
    // Never starts checked; CheckedOverwriteMode also falls back to Never if no radio is checked.
    radio->setChecked(r.mode == zip::Never);
    overwriteGroup_->addButton(radio, r.mode);
    layout->addWidget(radio);
  }

  layout->addSpacing(6);
  CheckBoxUseFolder = new QCheckBox(QStringLiteral("Use Original Folder Name"), box);
  CheckBoxUseFolder->setObjectName(QStringLiteral("CheckBoxUseFolder"));
  CheckBoxUseFolder->setChecked(true);
  layout->addWidget(CheckBoxUseFolder);
  layout->addStretch(1);
}

void TRestoreTab::BuildPopupMenu() {
  PopupMenuString = new QMenu(this);
  PopupMenuString->setObjectName(QStringLiteral("PopupMenuString"));
  // Sets an action's object name and hands the action back, so creation and naming fit in one
  // expression.
  auto named = [](QAction* action, const char* name) {
    action->setObjectName(QLatin1String(name));
    return action;
  };

  Sort1 = PopupMenuString->addMenu(QStringLiteral("Files Sort"));
  Sort1->setObjectName(QStringLiteral("Sort1"));
  named(Sort1->menuAction(), "Sort1");
  // Two exclusive groups: checking one field item unchecks the other field items, and direction is
  // kept apart from field.
  auto* fieldGroup = new QActionGroup(Sort1);
  auto* orderGroup = new QActionGroup(Sort1);
  // Captures locals by reference; it is only called within this function. The connected slot
  // captures only this and tag by value, so it stays valid afterwards.
  auto sortItem = [&](const char* name, const char* caption, int tag, QActionGroup* group) {
    QAction* action = named(Sort1->addAction(QLatin1String(caption)), name);
    action->setCheckable(true);
    action->setData(tag);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, tag] { PopupmenuAscClick(tag); });
    return action;
  };
  // The tags go to PopupmenuAscClick. 100 to 300 pick a field, and 400 and 500 pick a direction.
  PupMenuByname = sortItem("PupMenuByname", "By name", 100, fieldGroup);
  PupmenuBysize = sortItem("PupmenuBysize", "By size", 200, fieldGroup);
  PupMenuBydate = sortItem("PupMenuBydate", "By date", 300, fieldGroup);
  named(Sort1->addSeparator(), "N3");
  PopupmenuAsc = sortItem("PopupmenuAsc", "Ascending", 400, orderGroup);
  PopupmenuDesc = sortItem("PopupmenuDesc", "Descending", 500, orderGroup);
  PupMenuByname->setChecked(true);
  PopupmenuAsc->setChecked(true);

  // menuspe and the four items below are hidden by PopupMenuStringPopup while the list holds no
  // archive.
  menuspe = named(PopupMenuString->addSeparator(), "menuspe");
  OpenZipFile1 =
      named(PopupMenuString->addAction(QStringLiteral("Open Zip File...")), "OpenZipFile1");
  MenuCopy =
      named(PopupMenuString->addAction(QStringLiteral("Copy the Zip File to...")), "MenuCopy");
  menuDelete = named(PopupMenuString->addAction(QStringLiteral("Delete Zip Files Selected...")),
                     "menuDelete");
  N5 = named(PopupMenuString->addSeparator(), "N5");
  menuRestore = named(PopupMenuString->addAction(QStringLiteral("Restore Zip File Selected to...")),
                      "menuRestore");

  connect(OpenZipFile1, &QAction::triggered, this, [this] { StringGridZipfilenameDblClick(); });
  connect(MenuCopy, &QAction::triggered, this, [this] { MenuCopyClick(); });
  connect(menuDelete, &QAction::triggered, this, [this] { menuDeleteClick(); });
  // Goes through onRestoreRequested when it is set, so the same path is taken as by the main
  // window's restore command.
  connect(menuRestore, &QAction::triggered, this, [this] {
    if (onRestoreRequested)
      onRestoreRequested();
    else
      SpRestoreClick();
  });
  // Each opening first syncs the checks with the settings and the items with the list.
  connect(PopupMenuString, &QMenu::aboutToShow, this, [this] { PopupMenuStringPopup(); });
  // Called once now, so the items already have the right visibility before the menu first opens.
  PopupMenuStringPopup();
}

void TRestoreTab::SetFileOpener(FileOpener opener) {
  if (opener) {
    opener_ = std::move(opener);
  } else {
    opener_ = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  }
}

// Cancelling or choosing an empty path leaves the field unchanged. Only a real change of the Zip
// folder lists the folder again; the restore folder just takes the text.
void TRestoreTab::BrowseFolder(QLineEdit* field) {
  zip::FileDialogRequest request;
  request.kind = zip::FileDialogRequest::Kind::Folder;
  request.title = "Please select directory";
  request.initialDir = zip::Trim(S(field->text()));
  const std::optional<std::string> chosen = zip::AskForPath(request);
  if (!chosen || chosen->empty()) return;
  const bool changed = Q(*chosen) != field->text();
  field->setText(Q(*chosen));
  if (field == DirectoryView && changed) Refresh();
}

void TRestoreTab::PageControl1Change() {
  // The folder has to be set before Refresh, which reads it back from the field.
  DirectoryView->setText(Q(host_.BackupTab().currentSavePath));
  Refresh();
  const core::ProjectForm& tab = host_.BackupTab();
  // When DefaultRestoreFolder returns nothing, the restore folder keeps its current text.
  if (auto folder = core::DefaultRestoreFolder(tab.sources, tab.storePaths))
    DirectoryRestore->setText(Q(*folder));
}

void TRestoreTab::Refresh() {
  // Keeps the filling and sorting below from listing contents row by row; SortArchiveList lists
  // the one chosen archive itself.
  DetachSelect detach(selectDetached_);
  const std::vector<core::ArchiveFileRow> rows = core::FindArchives(S(DirectoryView->text()));
  ShowArchiveRows(rows);
  // With no archives, the contents grid is cleared too, so entries of an archive from another
  // folder are not left showing.
  if (rows.empty()) {
    ShowEntryRows({});
  } else {
    SortArchiveList(host_.Settings().byField);
  }
  // Counts the archives found, not the rows shown, so an empty folder reads as 0 even though one
  // blank row remains.
  LabelZipNumber->setText(Q(core::TotalFilesCaption(static_cast<int>(rows.size()))));
}

// Reads the rows back from the grid cells. A blank first name means the grid holds only its
// placeholder row, so nothing is sorted. After sorting, row 0 becomes current while detached, so
// the handler stays quiet and the archive is listed explicitly.
void TRestoreTab::SortArchiveList(int field) {
  std::vector<core::ArchiveFileRow> rows = ArchiveRows();
  if (rows.empty() || rows.front().name.empty()) return;
  DetachSelect detach(selectDetached_);
  core::SortArchiveRows(rows, field, host_.Settings().sortDescending);
  ShowArchiveRows(rows);
  StringGridZipfilename->setCurrentCell(0, 0);
  ListArchiveContents(FileNameAt(0));
}

// Tag 200, for example, gives 200 / 100 - 1 = 1, the index of PupmenuBysize in
// PopupMenuStringPopup's array. Unknown tags return before the menu is touched or the list is
// sorted.
void TRestoreTab::PopupmenuAscClick(int tag) {
  core::GlobalSettings& settings = host_.Settings();
  switch (tag) {
    case 100:
    case 200:
    case 300:
      settings.byField = tag / 100 - 1;
      break;
    case 400:
      settings.sortDescending = false;
      break;
    case 500:
      settings.sortDescending = true;
      break;
    default:
      return;
  }
  // Brings the checks back in line with the settings just changed, then re-sorts by the held
  // field.
  PopupMenuStringPopup();
  SortArchiveList(settings.byField);
}

void TRestoreTab::PopupMenuStringPopup() {
  const core::GlobalSettings& settings = host_.Settings();
  QAction* fields[] = {PupMenuByname, PupmenuBysize, PupMenuBydate};
  // Checks the range before indexing, so an out-of-range field held in the settings leaves the
  // field checks unchanged instead of indexing past the array.
  if (settings.byField >= 0 && settings.byField <= 2) fields[settings.byField]->setChecked(true);
  (settings.sortDescending ? PopupmenuDesc : PopupmenuAsc)->setChecked(true);

  // An empty name in row 0 means the grid holds only its placeholder row.
  const bool haveArchives = !FileNameAt(0).empty();
  for (QAction* action : {menuspe, OpenZipFile1, MenuCopy, menuDelete, menuRestore})
    action->setVisible(haveArchives);
  // The sort submenu stays visible whether or not the folder holds archives.
  Sort1->menuAction()->setVisible(true);
  N5->setVisible(true);
}

void TRestoreTab::StringGridZipfilenameSelectCell(int row) {
  ListArchiveContents(FileNameAt(row));
}

// The folder is trimmed and written back before the path is built. The flag is cleared before the
// read so that only this read's callback can set it.
void TRestoreTab::ListArchiveContents(const std::string& name) {
  const std::string fileName = zip::Trim(name);
  if (fileName.empty()) return;
  const std::string path = core::RestoreArchivePath(TrimmedFolder(), fileName);
  std::vector<core::ArchiveEntryRow> rows;
  listedWithoutEndRecord_ = false;
  try {
    rows = core::ListArchiveEntries(listReader_, path);
  } catch (const zip::EBadZipFile& e) {
    // Neither end record nor local headers: not an archive, listed as no entries.
    if (!listedWithoutEndRecord_) {
      ShowMessage(e.what(), zip::MsgKind::Error);
      return;
    }
  } catch (const std::exception& e) {
    // The grid keeps what it showed.
    ShowMessage(e.what(), zip::MsgKind::Error);
    return;
  }
  // This is also reached with empty rows after an EBadZipFile from a truncated archive, so the
  // grid shows no entries while the damage line explains why.
  ShowEntryRows(rows);
  // Problems are passed empty, so extraction problems from an earlier restore are cleared once
  // another archive is listed.
  ShowArchiveState(listReader_.Damage().findings, {});
}

void TRestoreTab::SpRestoreClick() {
  // Ignores a second start while a run is in progress, for example one triggered from an event
  // loop that a prompt runs.
  if (restoring_) return;
  // A blank name makes the run answer "No Zip file to restore!".
  const std::string fileName = FileNameAt(CurrentRow());
  const std::string archivePath =
      fileName.empty() ? std::string() : core::RestoreArchivePath(TrimmedFolder(), fileName);

  core::RestoreOptions options;
  options.extractTo = S(DirectoryRestore->text());
  options.password = S(EditRestorePassword->text());
  options.useOriginalFolder = CheckBoxUseFolder->isChecked();
  options.overwriteMode = CheckedOverwriteMode();

  // Resets restoring_ to false when the method leaves, whether by return or by exception.
  const QScopedValueRollback<bool> running(restoring_, true);
  const core::RunHooks hooks = host_.RunHooks();
  const core::RestoreResult result =
      core::RunRestore(host_.Folder(), host_.Settings().logCount, host_.ProjectBoxText(),
                       archivePath, options, true, ZipReader1, host_.Prompts(), hooks);
  // A run that never started leaves the state line alone and writes no log entry, so the host is
  // not told.
  if (result.outcome != core::RestoreOutcome::NotStarted) {
    ShowArchiveState(result.damage, result.problems);
    host_.RestoreLogged();
  }
}

// Trims the folder for the path but, unlike TrimmedFolder, does not write it back to the field.
void TRestoreTab::StringGridZipfilenameDblClick() {
  const std::string fileName = FileNameAt(CurrentRow());
  if (fileName.empty()) return;
  opener_(Q(core::RestoreArchivePath(zip::Trim(S(DirectoryView->text())), fileName)));
}

// The target keeps the archive's file name inside the chosen folder. A file or folder already at
// that path needs a Yes before copying. The success message appears only when CopyArchiveFile
// reports success.
void TRestoreTab::MenuCopyClick() {
  const std::string fileName = FileNameAt(CurrentRow());
  if (fileName.empty()) return;
  zip::FileDialogRequest request;
  request.kind = zip::FileDialogRequest::Kind::Folder;
  request.title = "Copy '" + fileName + "' to destination folder";
  const std::optional<std::string> chosen = zip::AskForPath(request);
  if (!chosen || chosen->empty()) return;

  const std::string source =
      core::RestoreArchivePath(zip::Trim(S(DirectoryView->text())), fileName);
  const std::string target = core::RestoreArchivePath(*chosen, fileName);
  if (zip::FileExists(target) || zip::DirectoryExists(target)) {
    if (!AskWarning("File already exists! Do you want to overwrite?")) return;
  }
  if (core::CopyArchiveFile(source, target)) {
    host_.Prompts().ShowTimedMessage("Copy file '" + target + " 'Succeeds!",
                                     core::MessageKind::Information, kMessageSeconds);
  }
}

void TRestoreTab::menuDeleteClick() {
  if (restoring_) return;
  int top = -1;
  int bottom = -1;
  // Merges every selected range into one span from the lowest top row to the highest bottom row.
  for (const QTableWidgetSelectionRange& range : StringGridZipfilename->selectedRanges()) {
    top = top < 0 ? range.topRow() : std::min(top, range.topRow());
    bottom = std::max(bottom, range.bottomRow());
  }
  // With no selection, the current row is used; CurrentRow gives 0 when there is none.
  if (top < 0) top = bottom = CurrentRow();
  // The single empty row of an empty folder names nothing to delete.
  if (FileNameAt(top).empty() && top == bottom) return;

  const std::string folder = TrimmedFolder();
  // For example, with rows 2 to 4 selected the question asks about 3 files. Rows with blank names
  // inside the span are skipped during deletion.
  if (AskWarning("Do you want to delete the " + std::to_string(bottom - top + 1) + " files ")) {
    for (int row = top; row <= bottom; ++row) {
      const std::string fileName = FileNameAt(row);
      if (!fileName.empty()) zip::DeleteFile(core::RestoreArchivePath(folder, fileName));
    }
  }
  // Runs whether or not the user agreed, so the list always matches the folder afterwards.
  Refresh();
}

// Missing cells read as empty strings. The column order name, size, date matches what
// ShowArchiveRows writes.
std::vector<core::ArchiveFileRow> TRestoreTab::ArchiveRows() const {
  std::vector<core::ArchiveFileRow> rows;
  auto cell = [this](int r, int c) {
    const QTableWidgetItem* item = StringGridZipfilename->item(r, c);
    return item ? S(item->text()) : std::string();
  };
  for (int r = 0; r < StringGridZipfilename->rowCount(); ++r)
    rows.push_back({cell(r, 0), cell(r, 1), cell(r, 2)});
  return rows;
}

void TRestoreTab::ShowArchiveRows(const std::vector<core::ArchiveFileRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  for (const auto& r : rows) cells.push_back({r.name, r.sizeKb, r.date});
  // FillGrid resets the current cell, which would fire currentCellChanged and list a row's
  // contents in the middle of the update.
  DetachSelect detach(selectDetached_);
  FillGrid(StringGridZipfilename, cells);
}

void TRestoreTab::ShowEntryRows(const std::vector<core::ArchiveEntryRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  for (const auto& r : rows) cells.push_back({r.name, r.sizeKb, r.path, r.date});
  FillGrid(StringGrid1, cells);
  // Counts the rows given; an empty vector shows 0 even though a blank row remains in the grid.
  LabelfileNumber->setText(Q(core::TotalFilesCaption(static_cast<int>(rows.size()))));
}

// Builds up to two lines, archive damage then entries not restored, and shows the label only when
// at least one line exists.
void TRestoreTab::ShowArchiveState(const std::vector<std::string>& damage,
                                   const std::vector<zip::TEntryProblem>& problems) {
  QStringList lines;
  if (!damage.empty()) {
    zip::TArchiveDamage d{damage};
    lines << QStringLiteral("Archive damaged: ") + Q(d.Text());
  }
  if (!problems.empty()) {
    // A few names say enough; the count says the rest.
    constexpr std::size_t kNamed = 5;
    QStringList named;
    for (std::size_t i = 0; i < problems.size() && i < kNamed; ++i)
      named << Q(problems[i].name + " (" + problems[i].reason + ")");
    // For example, 7 problems give five names, then "...", and the line begins "Not restored: 7
    // entries: ".
    if (problems.size() > kNamed) named << QStringLiteral("...");
    lines << QStringLiteral("Not restored: %1 %2: ")
                     .arg(problems.size())
                     .arg(problems.size() == 1 ? QStringLiteral("entry")
                                               : QStringLiteral("entries")) +
                 named.join(QStringLiteral(", "));
  }
  LabelArchiveState->setText(lines.join(QLatin1Char('\n')));
  // With no damage and no problems, the label is emptied and hidden.
  LabelArchiveState->setVisible(!lines.isEmpty());
}

std::string TRestoreTab::FileNameAt(int row) const {
  // A negative row or a missing item gives an empty name, which callers treat as "no archive
  // here".
  const QTableWidgetItem* item = row >= 0 ? StringGridZipfilename->item(row, 0) : nullptr;
  return item ? zip::Trim(S(item->text())) : std::string();
}

int TRestoreTab::CurrentRow() const {
  const int row = StringGridZipfilename->currentRow();
  // With no current cell, the first row is used, so commands still act when the list holds a
  // single archive and nothing was clicked.
  return row >= 0 ? row : 0;
}

std::string TRestoreTab::TrimmedFolder() {
  // Writes the trimmed text back, so the field and the paths built from it agree.
  const std::string folder = zip::Trim(S(DirectoryView->text()));
  DirectoryView->setText(Q(folder));
  return folder;
}

zip::TUZOverwriteMode TRestoreTab::CheckedOverwriteMode() const {
  const int id = overwriteGroup_->checkedId();
  // A negative id means no radio is checked; Never then applies, which matches the radio checked
  // at start.
  return id < 0 ? zip::Never : static_cast<zip::TUZOverwriteMode>(id);
}

}  // namespace gui
