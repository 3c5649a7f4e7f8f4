// The Restore tab: widgets and their handlers; the decisions live in core/ArchiveFolder,
// core/RestoreChoices and core/RestoreRun.
#include "restore/RestoreTab.h"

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
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "base/FileUtils.h"
#include "base/Text.h"
#include "core/DataFolder.h"
#include "core/IniFileError.h"
#include "core/RestoreRun.h"
#include "dialogs/GuiText.h"
#include "dialogs/GuiThread.h"
#include "dialogs/Icons.h"
#include "dialogs/MessageBox.h"
#include "dialogs/QtPrompts.h"
#include "dialogs/WidgetStyle.h"
#include "restore/FindInBackupsDialog.h"
#include "zip/Exceptions.h"

namespace gui {

namespace {

constexpr int kMessageSeconds = 4;
constexpr int kRowHeight = 20;
constexpr int kGridPointSize = 9;
const QColor kHeaderColour(0, 0, 128);  // navy

// Keeps the archive grid's row selections from listing contents while it lives.
class DetachSelect {
 public:
  // Each guard adds one to the shared counter and takes it away when destroyed, so guards can
  // nest. For example, Refresh holds one and ShowArchiveRows takes another, giving 2 and then 0
  // again. The grid's currentCellChanged handler lists contents only while the counter is 0.
  explicit DetachSelect(int& count) : count_(count) { ++count_; }
  ~DetachSelect() { --count_; }
  DetachSelect(const DetachSelect&) = delete;
  DetachSelect& operator=(const DetachSelect&) = delete;

 private:
  int& count_;
};

// The stored path a row of the contents grid stands for (on its first cell).
constexpr int kStoredPathRole = Qt::UserRole + 1;

// A Yes/No warning; questions that delete or overwrite have No as their default button.
bool AskWarning(const std::string& text, zip::MsgButtons buttons = zip::MsgButtons::YesNo) {
  // Returns true only when Yes is pressed. Callers that delete or overwrite pass YesNoDefaultNo,
  // so pressing Enter at once answers No.
  return gui::ShowMessageBox(text, S(QGuiApplication::applicationDisplayName()),
                             zip::MsgKind::Warning, buttons) == zip::MsgResult::Yes;
}

// The mark of an encrypted archive: the theme's lock, else a small drawn padlock.
QIcon LockIcon() {
  // The icon is built once, on the first call, and every later call gets the same one. A lock from
  // the desktop theme is used when there is one; otherwise a 16×16 padlock is drawn.
  static const QIcon icon = [] {
    QIcon themed = QIcon::fromTheme(QStringLiteral("object-locked"));
    if (!themed.isNull()) return themed;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4.5, 1.5, 7, 8), 3.5, 3.5);  // the shackle
    p.setPen(QPen(QColor(120, 85, 0), 1));
    p.setBrush(QColor(230, 170, 20));
    p.drawRoundedRect(QRectF(2.5, 6.5, 11, 8), 1.5, 1.5);  // the body
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 60, 0));
    p.drawEllipse(QRectF(7, 9, 2, 2));  // the keyhole
    return QIcon(pixmap);
  }();
  return icon;
}

QTableWidget* MakeGrid(const char* name, const QStringList& headers, QWidget* parent) {
  // The grid starts with one row, which matches what FillGrid leaves when there is nothing to
  // show.
  auto* grid = new QTableWidget(1, static_cast<int>(headers.size()), parent);
  grid->setObjectName(QLatin1String(name));
  grid->setHorizontalHeaderLabels(headers);
  // The header items exist only once setHorizontalHeaderLabels has made them, so the colouring has
  // to come after that call.
  for (int c = 0; c < grid->columnCount(); ++c)
    grid->horizontalHeaderItem(c)->setForeground(kHeaderColour);
  QFont font = grid->font();
  font.setPointSize(kGridPointSize);
  grid->setFont(font);
  grid->verticalHeader()->hide();
  // Fixed row sections keep every row kRowHeight pixels tall, whatever the font.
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
  // Each inner vector must hold at least as many cells as the grid has columns. The archive rows
  // give 3 cells for 3 columns and the entry rows give 4 for 4.
  const int columns = grid->columnCount();
  grid->clearContents();
  // An empty input still leaves one row of blank items. FileNameAt then returns an empty name for
  // row 0, and several handlers take that to mean there is nothing listed.
  grid->setRowCount(rows.empty() ? 1 : static_cast<int>(rows.size()));
  for (int r = 0; r < grid->rowCount(); ++r) {
    for (int c = 0; c < columns; ++c) {
      const bool filled = !rows.empty();
      auto* item = new QTableWidgetItem(
          filled ? Q(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]) : QString());
      grid->setItem(r, c, item);
    }
  }
}

QLabel* CountLabel(const char* name, QWidget* parent) {
  // Starts with the caption for a count of 0, until a listing sets the real count.
  auto* label = new QLabel(Q(core::TotalFilesCaption(0)), parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

QToolButton* BrowseButton(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(QStringLiteral("..."));
  button->setToolTip(QStringLiteral("Please select directory"));
  return button;
}

}  // namespace

RestoreTab::RestoreTab(RestoreTabHost& host, QWidget* parent) : QWidget(parent), host_(host) {
  setObjectName(QStringLiteral("TabRestore"));
  // Sets up the readers' sort mode and incomplete-archive handling before any pane can list an
  // archive.
  SetUpReaders();

  auto* split = new QSplitter(Qt::Vertical, this);
  split->setObjectName(QStringLiteral("SplitterRestore"));
  split->setChildrenCollapsible(false);
  QWidget* archivesPane = BuildArchivesPane(split);
  QWidget* entriesPane = BuildEntriesPane(split);
  split->addWidget(archivesPane);
  split->addWidget(entriesPane);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(split);

  // This must come after the panes are built. UpdateArchiveMenu reads row 0 of archives_, so the
  // grid has to exist already.
  BuildArchiveMenu();
  // A null opener installs the default one: the desktop's handler for the file.
  SetFileOpener(nullptr);
}

void RestoreTab::SetUpReaders() {
  listReader_.SortMode = zip::TZipSortMode::ByName;
  restoreReader_.SortMode = zip::TZipSortMode::ByName;
  // An archive without an end record (a truncated backup) is listed from its local headers and
  // shown as damaged; a file without any still lists no entries and no message.
  listReader_.OnInCompleteZip = [this](zip::TZipReader&, zip::TIncompleteZipMode& mode) {
    // This flag is reset by ListArchiveContents before each listing. It tells that method whether
    // a later EBadZipFile came from an archive already read through its local headers.
    listedWithoutEndRecord_ = true;
    mode = zip::TIncompleteZipMode::izAssumeBad;
  };
}

QWidget* RestoreTab::BuildArchivesPane(QWidget* parent) {
  auto* pane = new QWidget(parent);
  auto* layout = new QHBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  QGroupBox* files = BuildFilesGroup(pane);
  QGroupBox* options = BuildOptionsGroup(pane);
  layout->addWidget(files, 1);
  layout->addWidget(options, 0);
  return pane;
}

QWidget* RestoreTab::BuildEntriesPane(QWidget* parent) {
  auto* pane = new QWidget(parent);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* detailsRow = new QHBoxLayout;
  detailsRow->addWidget(new QLabel(QStringLiteral("Zip file details:"), pane));
  entryFilter_ = new QLineEdit(pane);
  entryFilter_->setObjectName(QStringLiteral("EntryFilter"));
  entryFilter_->setPlaceholderText(QStringLiteral("Filter: *.txt"));
  entryFilter_->setClearButtonEnabled(true);
  entryFilter_->setToolTip(
      QStringLiteral("Shows only the matching entries. A pattern such as *.txt or note?.* "
                     "matches names in any folder;\none with \"/\" matches the whole stored path "
                     "(\"*\" also spans folders); text without wildcards\nshows the paths that "
                     "contain it. Letters match in either case."));
  detailsRow->addWidget(entryFilter_, 1);
  // The tool bar's restore command, limited to the selection: the same icon.
  restoreSelected_ =
      new QPushButton(IconFor(Icon::Restore), QStringLiteral("Restore Selected"), pane);
  restoreSelected_->setObjectName(QStringLiteral("RestoreSelected"));
  restoreSelected_->setAutoDefault(false);
  restoreSelected_->setToolTip(
      QStringLiteral("Restore only the selected entries (Ctrl+click or Shift+click selects "
                     "several);\nthe Restore button restores the whole archive"));
  restoreSelected_->setEnabled(false);
  detailsRow->addWidget(restoreSelected_);
  entryCount_ = CountLabel("LabelfileNumber", pane);
  detailsRow->addWidget(entryCount_);
  layout->addLayout(detailsRow);
  archiveState_ = NewNoteLabel("LabelArchiveState", pane);
  layout->addWidget(archiveState_);
  entries_ = MakeGrid("StringGrid1",
                      {QStringLiteral("Filename"), QStringLiteral("Size(KB)"),
                       QStringLiteral("Path"), QStringLiteral("Date")},
                      pane);
  // Ctrl+click and Shift+click select several entries for "Restore Selected".
  entries_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Column widths are in pixels; the last column stretches to fill the rest (see MakeGrid).
  entries_->setColumnWidth(0, 200);
  entries_->setColumnWidth(1, 70);
  entries_->setColumnWidth(2, 260);
  layout->addWidget(entries_);

  // Every change of the filter text refills the grid from entryRows_, so clearing the field shows
  // all the entries again.
  connect(entryFilter_, &QLineEdit::textChanged, this, [this] { ApplyEntryFilter(); });
  // Keeps "Restore Selected" enabled only while entry rows with a stored path are selected.
  connect(entries_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateRestoreSelected(); });
  connect(restoreSelected_, &QPushButton::clicked, this, [this] { RestoreSelectedEntries(); });
  return pane;
}

RestoreTab::~RestoreTab() = default;

QGroupBox* RestoreTab::BuildFilesGroup(QWidget* parent) {
  auto* box = new QGroupBox(QStringLiteral("Files"), parent);
  box->setObjectName(QStringLiteral("GroupBoxFiles"));
  auto* grid = new QGridLayout(box);

  grid->addWidget(new QLabel(QStringLiteral("Zip folder:"), box), 0, 0);
  // The field is read-only and changes only through the browse button or through
  // ShowProjectArchives.
  archiveFolder_ = new QLineEdit(Q(core::HomeFolder()), box);
  archiveFolder_->setObjectName(QStringLiteral("DirectoryView"));
  archiveFolder_->setReadOnly(true);
  archiveFolderButton_ = BrowseButton("DirectoryViewButton", box);
  auto* folderRow = new QHBoxLayout;
  folderRow->setSpacing(2);
  folderRow->addWidget(archiveFolder_, 1);
  folderRow->addWidget(archiveFolderButton_);
  grid->addLayout(folderRow, 0, 1);

  auto* listRow = new QHBoxLayout;
  listRow->addWidget(new QLabel(QStringLiteral("Zip file list:"), box));
  listRow->addStretch(1);
  findInBackups_ = new QPushButton(QStringLiteral("Find in backups..."), box);
  findInBackups_->setObjectName(QStringLiteral("FindInBackups"));
  findInBackups_->setAutoDefault(false);
  // The main window gives the find the desktop's find key.
  findInBackups_->setToolTip(
      QStringLiteral("Find which archives of the Zip folder hold a file (%1)")
          .arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText)));
  listRow->addWidget(findInBackups_);
  archiveCount_ = CountLabel("LabelZipNumber", box);
  listRow->addWidget(archiveCount_);
  grid->addLayout(listRow, 1, 0, 1, 2);

  archives_ = MakeGrid(
      "StringGridZipfilename",
      {QStringLiteral("Filename"), QStringLiteral("Size(KB)"), QStringLiteral("Date")}, box);
  // Shift+click extends the selection to a range of rows.
  archives_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  archives_->setColumnWidth(0, 240);
  archives_->setColumnWidth(1, 70);
  archives_->setToolTip(
      QStringLiteral("Right-click it to open menu\nDouble-click it to open file\n"
                     "Shift+click to select multi-file"));
  archives_->setContextMenuPolicy(Qt::CustomContextMenu);
  grid->addWidget(archives_, 2, 0, 1, 2);

  connect(archiveFolderButton_, &QToolButton::clicked, this,
          [this] { BrowseFolder(archiveFolder_); });
  connect(findInBackups_, &QPushButton::clicked, this, [this] { FindInBackups(); });
  // The handler ignores three cases: changes made while a DetachSelect guard lives, a current row
  // of -1 (for example while the grid is cleared), and column moves within the same row. This way
  // each newly chosen archive is listed once.
  connect(archives_, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int previousRow, int) {
            if (selectDetached_ == 0 && row >= 0 && row != previousRow) OnArchiveRowSelected(row);
          });
  connect(archives_, &QTableWidget::cellDoubleClicked, this,
          [this](int, int) { OpenSelectedArchive(); });
  connect(archives_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    // The requested position is in the viewport's coordinates, so it is mapped from the viewport,
    // not from the table, to place the menu under the pointer.
    archiveMenu_->popup(archives_->viewport()->mapToGlobal(pos));
  });
  return box;
}

QGroupBox* RestoreTab::BuildOptionsGroup(QWidget* parent) {
  auto* box = new QGroupBox(QStringLiteral("Options"), parent);
  box->setObjectName(QStringLiteral("GroupBoxOptions"));
  box->setMinimumWidth(260);
  auto* layout = new QVBoxLayout(box);

  layout->addWidget(new QLabel(QStringLiteral("Extract to:"), box));
  restoreFolder_ = new QLineEdit(Q(core::HomeFolder()), box);
  restoreFolder_->setObjectName(QStringLiteral("DirectoryRestore"));
  restoreFolderButton_ = BrowseButton("DirectoryRestoreButton", box);
  auto* folderRow = new QHBoxLayout;
  folderRow->setSpacing(2);
  folderRow->addWidget(restoreFolder_, 1);
  folderRow->addWidget(restoreFolderButton_);
  layout->addLayout(folderRow);
  connect(restoreFolderButton_, &QToolButton::clicked, this,
          [this] { BrowseFolder(restoreFolder_); });
  // The restore folder is saved for the shown project when editing ends, not on every keystroke.
  connect(restoreFolder_, &QLineEdit::editingFinished, this, [this] { KeepRestoreFolder(); });

  layout->addWidget(new QLabel(QStringLiteral("Input Password ( If has ):"), box));
  password_ = new QLineEdit(box);
  password_->setObjectName(QStringLiteral("EditRestorePassword"));
  password_->setEchoMode(QLineEdit::Password);
  layout->addWidget(password_);

  layout->addSpacing(6);
  layout->addWidget(new QLabel(QStringLiteral("Overwrite Mode:"), box));
  overwriteGroup_ = new QButtonGroup(box);
  const struct {
    const char* name;
    zip::TUZOverwriteMode mode;
  } radios[] = {{"RadioPrompt", zip::TUZOverwriteMode::Prompt},
                {"RadioAlways", zip::TUZOverwriteMode::Always},
                {"RadioNever", zip::TUZOverwriteMode::Never},
                {"RadioNewer", zip::TUZOverwriteMode::ifNewer},
                {"RadioOlder", zip::TUZOverwriteMode::ifOlder}};
  // Each button's id in the group is the mode's integer value. CheckedOverwriteMode turns the id
  // back into the mode, and Never starts checked.
  for (const auto& r : radios) {
    auto* radio = new QRadioButton(Q(core::OverwriteModeCaption(r.mode)), box);
    radio->setObjectName(QLatin1String(r.name));
    radio->setChecked(r.mode == zip::TUZOverwriteMode::Never);
    overwriteGroup_->addButton(radio, static_cast<int>(r.mode));
    layout->addWidget(radio);
  }

  layout->addSpacing(6);
  useOriginalFolders_ = new QCheckBox(QStringLiteral("Use Original Folder Name"), box);
  useOriginalFolders_->setObjectName(QStringLiteral("CheckBoxUseFolder"));
  // Starts checked, so restored entries by default go back under their stored folder names.
  useOriginalFolders_->setChecked(true);
  layout->addWidget(useOriginalFolders_);
  layout->addStretch(1);
  return box;
}

void RestoreTab::BuildArchiveMenu() {
  archiveMenu_ = new QMenu(this);
  archiveMenu_->setObjectName(QStringLiteral("PopupMenuString"));
  auto named = [](QAction* action, const char* name) {
    action->setObjectName(QLatin1String(name));
    return action;
  };

  sortMenu_ = archiveMenu_->addMenu(QStringLiteral("Files Sort"));
  sortMenu_->setObjectName(QStringLiteral("Sort1"));
  named(sortMenu_->menuAction(), "Sort1");
  auto* fieldGroup = new QActionGroup(sortMenu_);
  auto* orderGroup = new QActionGroup(sortMenu_);
  // The lambda captures locals by reference. That holds only because it is called inside this
  // method; the connected slot is moved in and does not depend on it.
  auto sortItem = [&](const char* name, const char* caption, QActionGroup* group,
                      std::function<void()> choose) {
    QAction* action = named(sortMenu_->addAction(QLatin1String(caption)), name);
    action->setCheckable(true);
    group->addAction(action);
    connect(action, &QAction::triggered, this, std::move(choose));
    return action;
  };
  // A field item keeps the held direction, a direction item the held field.
  auto sortField = [this](core::ArchiveSortField field) {
    // The closure reads the held direction when it is triggered, not when it is made. Changing the
    // field therefore keeps whichever direction was last chosen.
    return [this, field] { SetSortOrder(field, host_.Settings().sortDescending); };
  };
  auto inDirection = [this](bool descending) {
    return [this, descending] { SetSortOrder(HeldSortField(), descending); };
  };
  byNameItem_ =
      sortItem("PupMenuByname", "By name", fieldGroup, sortField(core::ArchiveSortField::ByName));
  bySizeItem_ =
      sortItem("PupmenuBysize", "By size", fieldGroup, sortField(core::ArchiveSortField::BySize));
  byDateItem_ =
      sortItem("PupMenuBydate", "By date", fieldGroup, sortField(core::ArchiveSortField::ByDate));
  named(sortMenu_->addSeparator(), "N3");
  ascendingItem_ = sortItem("PopupmenuAsc", "Ascending", orderGroup, inDirection(false));
  descendingItem_ = sortItem("PopupmenuDesc", "Descending", orderGroup, inDirection(true));
  // These starting checks are overwritten by UpdateArchiveMenu below, and again on each showing of
  // the menu, from the saved settings.
  byNameItem_->setChecked(true);
  ascendingItem_->setChecked(true);

  fileItemsSeparator_ = named(archiveMenu_->addSeparator(), "menuspe");
  openItem_ = named(archiveMenu_->addAction(QStringLiteral("Open Zip File...")), "OpenZipFile1");
  copyItem_ = named(archiveMenu_->addAction(QStringLiteral("Copy the Zip File to...")), "MenuCopy");
  deleteItem_ =
      named(archiveMenu_->addAction(QStringLiteral("Delete Zip Files Selected...")), "menuDelete");
  restoreSeparator_ = named(archiveMenu_->addSeparator(), "N5");
  restoreItem_ = named(archiveMenu_->addAction(QStringLiteral("Restore Zip File Selected to...")),
                       "menuRestore");

  connect(openItem_, &QAction::triggered, this, [this] { OpenSelectedArchive(); });
  connect(copyItem_, &QAction::triggered, this, [this] { CopySelectedArchive(); });
  connect(deleteItem_, &QAction::triggered, this, [this] { DeleteSelectedArchives(); });
  connect(restoreItem_, &QAction::triggered, this, [this] {
    // When a handler is set, the host runs the restore instead of this tab. RestoreSelectedEntries
    // uses the same hand-off.
    if (onRestoreRequested)
      onRestoreRequested();
    else
      RestoreSelectedArchive();
  });
  connect(archiveMenu_, &QMenu::aboutToShow, this, [this] { UpdateArchiveMenu(); });
  UpdateArchiveMenu();
}

void RestoreTab::SetFileOpener(FileOpener opener) {
  if (opener) {
    opener_ = std::move(opener);
  } else {
    opener_ = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  }
}

void RestoreTab::BrowseFolder(QLineEdit* field) {
  zip::FileDialogRequest request;
  request.kind = zip::FileDialogRequest::Kind::Folder;
  request.title = "Please select directory";
  request.initialDir = base::Trim(S(field->text()));
  const std::optional<std::string> chosen = gui::AskForPath(request);
  // Cancelling the dialog, or getting an empty path back, leaves the field as it was.
  if (!chosen || chosen->empty()) return;
  const bool changed = Q(*chosen) != field->text();
  field->setText(Q(*chosen));
  // The archive list is reread only when the folder really changed. The restore folder is saved
  // for the project every time one is chosen.
  if (field == archiveFolder_ && changed) Refresh();
  if (field == restoreFolder_) KeepRestoreFolder();
}

void RestoreTab::ShowProjectArchives() {
  // Shows the current project's save folder and reads its archives. It then sets the restore
  // folder from that project's saved choice, falling back to the default from its sources. When
  // neither gives a folder, the field keeps its text.
  archiveFolder_->setText(Q(host_.CurrentProjectForm().currentSavePath));
  Refresh();
  const core::ProjectForm& tab = host_.CurrentProjectForm();
  // A blank project box leaves shownProject_ empty, which also keeps KeepRestoreFolder from
  // storing anything.
  shownProject_ = base::Trim(host_.ProjectBoxText());
  // The folder the user chose for this project wins over the default.
  const std::string chosen = shownProject_.empty()
                                 ? std::string()
                                 : core::StoredRestoreFolder(host_.Folder(), shownProject_);
  if (!chosen.empty()) {
    restoreFolder_->setText(Q(chosen));
  } else if (auto folder = core::DefaultRestoreFolder(tab.sources, tab.storePaths)) {
    restoreFolder_->setText(Q(*folder));
  }
}

void RestoreTab::KeepRestoreFolder() {
  // Without a shown project there is no key to store the folder under.
  if (shownProject_.empty()) return;
  try {
    core::StoreRestoreFolder(host_.Folder(), shownProject_, S(restoreFolder_->text()));
  } catch (const core::EIniFileException& e) {
    // A failure to write the settings file is shown to the user and not passed on.
    ShowMessage(e.what(), zip::MsgKind::Error);
  }
}

void RestoreTab::Refresh() {
  // Filling the grid must not list archives row by row; SortArchiveList below lists the selected
  // one once.
  DetachSelect detach(selectDetached_);
  const std::string folder = S(archiveFolder_->text());
  const std::vector<core::ArchiveFileRow> rows = core::FindArchives(folder);
  ShowArchiveRows(rows);
  if (rows.empty()) {
    // An empty folder also clears the contents grid, so no entries from the previous folder stay
    // on screen.
    ShowEntryRows({});
  } else {
    // The list keeps the order the user chose; the newest backup is the one selected.
    SortArchiveList(host_.Settings().sortField, core::NewestArchiveName(folder, rows));
  }
  archiveCount_->setText(Q(core::TotalFilesCaption(static_cast<int>(rows.size()))));
}

void RestoreTab::SortArchiveList(core::ArchiveSortField field) {
  // Re-sorts and keeps the archive that is current now selected; with no current row, the one in
  // row 0.
  SortArchiveList(field, FileNameAt(CurrentRow()));
}

void RestoreTab::SortArchiveList(core::ArchiveSortField field, const std::string& selected) {
  std::vector<core::ArchiveFileRow> rows = ArchiveRows();
  // This also covers the single blank row of an empty folder, which has nothing to sort.
  if (rows.empty() || rows.front().name.empty()) return;
  // While the guard lives, refilling and setCurrentCell below cause no listing. The chosen archive
  // is listed once, explicitly, at the end.
  DetachSelect detach(selectDetached_);
  core::SortArchiveRows(rows, field, host_.Settings().sortDescending);
  ShowArchiveRows(rows);
  const std::string name = base::Trim(selected);
  const auto at = std::find_if(rows.begin(), rows.end(),
                               [&name](const auto& row) { return base::Trim(row.name) == name; });
  // For example, with rows a, b, c, selected "b" and a descending sort by name, the order becomes
  // c, b, a and b sits in row 1. A name that is not found falls back to row 0.
  const int row = at == rows.end() ? 0 : static_cast<int>(at - rows.begin());
  archives_->setCurrentCell(row, 0);
  archives_->scrollToItem(archives_->item(row, 0));
  ListArchiveContents(FileNameAt(row));
}

core::ArchiveSortField RestoreTab::HeldSortField() const {
  return host_.Settings().sortField;
}

void RestoreTab::SetSortOrder(core::ArchiveSortField field, bool descending) {
  // The choice is written into the host's settings, which the menu checks and Refresh read back.
  core::GlobalSettings& settings = host_.Settings();
  settings.sortField = field;
  settings.sortDescending = descending;
  UpdateArchiveMenu();
  SortArchiveList(settings.sortField);
}

void RestoreTab::UpdateArchiveMenu() {
  const core::GlobalSettings& settings = host_.Settings();
  QAction* fields[] = {byNameItem_, bySizeItem_, byDateItem_};
  // The array is indexed by the field's integer value, so its order must follow that of
  // core::ArchiveSortField.
  fields[static_cast<int>(settings.sortField)]->setChecked(true);
  (settings.sortDescending ? descendingItem_ : ascendingItem_)->setChecked(true);

  // Row 0 holds a name only when the folder has archives, so the file commands are hidden for an
  // empty folder.
  const bool haveArchives = !FileNameAt(0).empty();
  for (QAction* action : {fileItemsSeparator_, openItem_, copyItem_, deleteItem_, restoreItem_})
    action->setVisible(haveArchives);
  sortMenu_->menuAction()->setVisible(true);
  restoreSeparator_->setVisible(true);
}

void RestoreTab::OnArchiveRowSelected(int row) {
  ListArchiveContents(FileNameAt(row));
}

void RestoreTab::ListArchiveContents(const std::string& name) {
  const std::string fileName = base::Trim(name);
  if (fileName.empty()) return;
  const std::string path = core::RestoreArchivePath(TrimmedFolder(), fileName);
  std::vector<core::ArchiveEntryRow> rows;
  // Reset before listing, so the flag only reports what happens with this archive.
  listedWithoutEndRecord_ = false;
  // The grid keeps what it showed when the archive cannot be listed, but its rows no longer
  // belong to the current archive: none of them can be restored from it.
  auto keepRows = [this] {
    // Clearing listedArchive_ keeps "Restore Selected" disabled and makes RestoreSelectedArchive
    // refuse the stale selection. The message is shown after that.
    listedArchive_.clear();
    entries_->clearSelection();
    UpdateRestoreSelected();
  };
  try {
    rows = core::ListArchiveEntries(listReader_, path);
  } catch (const zip::EBadZipFile& e) {
    // Neither end record nor local headers: not an archive, listed as no entries.
    if (!listedWithoutEndRecord_) {
      keepRows();
      ShowMessage(e.what(), zip::MsgKind::Error);
      return;
    }
  } catch (const std::exception& e) {
    keepRows();
    ShowMessage(e.what(), zip::MsgKind::Error);
    return;
  }
  // Only recorded after a listing succeeds. RestoreSelectedArchive and ShowFoundEntry compare
  // against it to know which archive the contents grid belongs to.
  listedArchive_ = path;
  ShowEntryRows(rows);
  ShowArchiveState(listReader_.Damage().findings, {});
}

void RestoreTab::RestoreSelectedArchive() {
  // The run lets the window handle events, so a second click could arrive while one restore is
  // still going; this check turns it away.
  if (restoring_) return;
  // A blank name makes the run answer "No Zip file to restore!".
  const std::string fileName = FileNameAt(CurrentRow());
  const std::string archivePath =
      fileName.empty() ? std::string() : core::RestoreArchivePath(TrimmedFolder(), fileName);

  core::RestoreOptions options;
  options.extractTo = S(restoreFolder_->text());
  options.password = S(password_->text());
  options.useOriginalFolder = useOriginalFolders_->isChecked();
  options.overwriteMode = CheckedOverwriteMode();
  std::vector<std::string> selected;
  if (restoreSelection_) {
    selected = SelectedEntryPaths();
    // The selection names entries of the archive listed in the grid, which must be this one.
    if (selected.empty() || archivePath.empty() || listedArchive_ != archivePath) return;
    // The run gets three things: the filter text, whether every entry the filter shows is
    // selected, and the archive's total entry count.
    core::RestoreOnly(options, selected, core::EntryFilter(S(entryFilter_->text())),
                      selected.size() == shownEntries_, entryRows_.size());
  }

  // The run itself says why it cannot start; otherwise the questions come first: the
  // confirmation, then, before the originals are overwritten, a second one that defaults to No.
  bool confirm = true;
  // Both questions are asked only when there is an archive and a target folder. The second one,
  // about overwriting the originals, defaults to No, and either No ends the restore.
  if (!archivePath.empty() && !base::Trim(options.extractTo).empty()) {
    const std::string question =
        restoreSelection_ ? core::SelectionConfirmationText(fileName, selected.size(), options)
                          : core::RestoreConfirmationText(fileName, options);
    if (!host_.Prompts().AskYesNo(question, core::QuestionKind::Warning)) return;
    if (core::OverwritesOriginals(options) &&
        !AskWarning(core::kOverwriteOriginalsQuestion, zip::MsgButtons::YesNoDefaultNo))
      return;
    confirm = false;
  }

  core::RestoreResult result;
  {
    // restoring_ goes back to false when this block ends, even if the run throws.
    const QScopedValueRollback<bool> running(restoring_, true);
    // Disables "Restore Selected" for the length of the run.
    UpdateRestoreSelected();
    // The run works on a worker; the window goes on handling its events meanwhile.
    const core::RunHooks hooks = WorkerHooks(host_.RunHooks());
    WorkerPrompts prompts(host_.Prompts());
    // The folder, log count and project are read on this thread before the worker starts, so the
    // worker does not read them from the host.
    const core::DataFolder folder = host_.Folder();
    const int logCount = host_.Settings().logCount;
    const std::string project = host_.ProjectBoxText();
    RunOffGuiThread([&] {
      result = core::RunRestore(folder, logCount, project, archivePath, options, confirm,
                                restoreReader_, prompts, hooks);
    });
  }
  UpdateRestoreSelected();
  // A run that never started changes no state label and writes no log. It also does not save the
  // restore folder.
  if (result.outcome != core::RestoreOutcome::NotStarted) {
    ShowArchiveState(result.damage, result.problems);
    host_.RestoreLogged();
    KeepRestoreFolder();
  }
}

void RestoreTab::RestoreSelectedEntries() {
  if (SelectedEntryPaths().empty()) return;
  // The flag is true only for the length of this call. A restore reached from here, directly or
  // through the host's handler, restores just the selected entries.
  const QScopedValueRollback<bool> selection(restoreSelection_, true);
  if (onRestoreRequested)
    onRestoreRequested();
  else
    RestoreSelectedArchive();
}

void RestoreTab::FindInBackups() {
  // The dialog searches the folder as trimmed here and starts with the entry filter's text as its
  // pattern.
  FindInBackupsDialog dialog(TrimmedFolder(), this);
  dialog.SetPattern(S(entryFilter_->text()));
  if (dialog.exec() != QDialog::Accepted || dialog.ChosenArchive().empty()) return;
  // The archive grid lists bare file names, so only the name part of the chosen archive path is
  // passed on.
  ShowFoundEntry(base::ExtractFileName(dialog.ChosenArchive()), dialog.ChosenPath());
}

void RestoreTab::ShowFoundEntry(const std::string& archiveName, const std::string& storedPath) {
  auto rowOf = [this, &archiveName] {
    // Compares the trimmed cell text with the name exactly, so case and spelling must match.
    for (int r = 0; r < archives_->rowCount(); ++r)
      if (FileNameAt(r) == archiveName) return r;
    return -1;
  };
  int row = rowOf();
  if (row < 0) {
    // Made since the list was read.
    Refresh();
    row = rowOf();
    if (row < 0) return;
  }
  // Clearing the filter refills the grid through ApplyEntryFilter, so the found entry cannot be
  // hidden by the old pattern.
  entryFilter_->clear();
  // Whatever keys are held, the found archive and entry end up the only selected rows.
  const auto onlyThisRow = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
  // Moving the current row here normally lists the archive through the currentCellChanged handler.
  archives_->selectionModel()->setCurrentIndex(archives_->model()->index(row, 0), onlyThisRow);
  archives_->scrollToItem(archives_->item(row, 0));
  // If the row was already current, no signal fires. This lists the archive only when the grid
  // does not already show it.
  if (listedArchive_ != core::RestoreArchivePath(TrimmedFolder(), archiveName))
    ListArchiveContents(archiveName);
  for (int r = 0; r < entries_->rowCount(); ++r) {
    QTableWidgetItem* item = entries_->item(r, 0);
    // Entries are matched on the stored path kept on each row's first cell, not on the visible
    // name. If no row matches, the archive stays selected and no entry is selected.
    if (item == nullptr || S(item->data(kStoredPathRole).toString()) != storedPath) continue;
    entries_->selectionModel()->setCurrentIndex(entries_->model()->index(r, 0), onlyThisRow);
    entries_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    entries_->setFocus();
    return;
  }
}

void RestoreTab::OpenSelectedArchive() {
  const std::string fileName = FileNameAt(CurrentRow());
  if (fileName.empty()) return;
  // Uses the trimmed folder without writing it back into the field, unlike TrimmedFolder.
  opener_(Q(core::RestoreArchivePath(base::Trim(S(archiveFolder_->text())), fileName)));
}

void RestoreTab::CopySelectedArchive() {
  const std::string fileName = FileNameAt(CurrentRow());
  if (fileName.empty()) return;
  zip::FileDialogRequest request;
  request.kind = zip::FileDialogRequest::Kind::Folder;
  request.title = "Copy '" + fileName + "' to destination folder";
  const std::optional<std::string> chosen = gui::AskForPath(request);
  if (!chosen || chosen->empty()) return;

  const std::string source =
      core::RestoreArchivePath(base::Trim(S(archiveFolder_->text())), fileName);
  const std::string target = core::RestoreArchivePath(*chosen, fileName);
  // An existing directory of the same name also asks first. The question defaults to No.
  if (base::FileExists(target) || base::DirectoryExists(target)) {
    if (!AskWarning("File already exists! Do you want to overwrite?",
                    zip::MsgButtons::YesNoDefaultNo))
      return;
  }
  // Success is announced for kMessageSeconds seconds. A false result shows nothing here.
  if (core::CopyArchiveFile(source, target)) {
    host_.Prompts().ShowTimedMessage("Copy file '" + target + " 'Succeeds!",
                                     core::MessageKind::Information, kMessageSeconds);
  }
}

void RestoreTab::DeleteSelectedArchives() {
  if (restoring_) return;
  int top = -1;
  int bottom = -1;
  // Takes the smallest top and largest bottom over all ranges. For example, ranges 2–3 and 5–6
  // give rows 2 to 6.
  for (const QTableWidgetSelectionRange& range : archives_->selectedRanges()) {
    top = top < 0 ? range.topRow() : std::min(top, range.topRow());
    bottom = std::max(bottom, range.bottomRow());
  }
  // With nothing selected, the current row is used, and CurrentRow falls back to row 0.
  if (top < 0) top = bottom = CurrentRow();
  // The single empty row of an empty folder names nothing to delete.
  if (FileNameAt(top).empty() && top == bottom) return;

  const std::string folder = TrimmedFolder();
  std::vector<std::string> names;
  for (int row = top; row <= bottom; ++row) {
    const std::string fileName = FileNameAt(row);
    // Blank names, such as the placeholder row of an empty folder, are left out of the question
    // and the deletion.
    if (!fileName.empty()) names.push_back(fileName);
  }
  if (!names.empty() &&
      AskWarning(core::DeleteArchivesQuestion(names), zip::MsgButtons::YesNoDefaultNo)) {
    for (const std::string& fileName : names)
      base::DeleteFile(core::RestoreArchivePath(folder, fileName));
  }
  // The folder is reread even after No, so the list shows what is on disk.
  Refresh();
}

std::vector<core::ArchiveFileRow> RestoreTab::ArchiveRows() const {
  std::vector<core::ArchiveFileRow> rows;
  // Missing items read as empty strings. The sort therefore works on what the grid shows, not on a
  // separate copy.
  auto cell = [this](int r, int c) {
    const QTableWidgetItem* item = archives_->item(r, c);
    return item ? S(item->text()) : std::string();
  };
  for (int r = 0; r < archives_->rowCount(); ++r)
    rows.push_back({cell(r, 0), cell(r, 1), cell(r, 2)});
  return rows;
}

void RestoreTab::ShowArchiveRows(const std::vector<core::ArchiveFileRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  for (const auto& r : rows) cells.push_back({r.name, r.sizeKb, r.date});
  DetachSelect detach(selectDetached_);
  FillGrid(archives_, cells);
  const std::string folder = base::Trim(S(archiveFolder_->text()));
  for (int r = 0; r < archives_->rowCount(); ++r) {
    const std::string name = FileNameAt(r);
    if (name.empty()) continue;
    // A non-empty caption marks the archive as encrypted. It becomes the first cell's tooltip,
    // next to the lock icon.
    const std::string& caption = encryptionMarks_.For(core::RestoreArchivePath(folder, name));
    if (caption.empty()) continue;
    archives_->item(r, 0)->setIcon(LockIcon());
    archives_->item(r, 0)->setToolTip(Q(caption));
  }
}

void RestoreTab::ShowEntryRows(const std::vector<core::ArchiveEntryRow>& rows) {
  // The full listing is kept so the filter can be changed without reading the archive again. The
  // count shows all entries, not just the matching ones.
  entryRows_ = rows;
  ApplyEntryFilter();
  entryCount_->setText(Q(core::TotalFilesCaption(static_cast<int>(rows.size()))));
}

void RestoreTab::ApplyEntryFilter() {
  const core::EntryFilter filter(S(entryFilter_->text()));
  std::vector<const core::ArchiveEntryRow*> shown;
  std::vector<std::vector<std::string>> cells;
  for (const auto& r : entryRows_) {
    // Matching is done on the stored path, not on the name or path columns.
    if (!filter.Matches(r.storedPath)) continue;
    // These pointers into entryRows_ are used only within this call, while the vector is not
    // changed.
    shown.push_back(&r);
    cells.push_back({r.name, r.sizeKb, r.path, r.date});
  }
  // Selections of the old rows would point at other entries after the refill, so they are dropped
  // first.
  entries_->clearSelection();
  FillGrid(entries_, cells);
  // RestoreSelectedArchive compares this with the selection size to tell whether every shown entry
  // is selected.
  shownEntries_ = shown.size();
  for (std::size_t i = 0; i < shown.size(); ++i)
    entries_->item(static_cast<int>(i), 0)->setData(kStoredPathRole, Q(shown[i]->storedPath));
  UpdateRestoreSelected();
}

std::vector<std::string> RestoreTab::SelectedEntryPaths() const {
  std::vector<std::string> paths;
  QModelIndexList rows = entries_->selectionModel()->selectedRows();
  // Sorting the indexes gives the paths in grid order, not in the order the rows were clicked.
  std::sort(rows.begin(), rows.end());
  for (const QModelIndex& index : rows) {
    const QTableWidgetItem* item = entries_->item(index.row(), 0);
    const QString path = item ? item->data(kStoredPathRole).toString() : QString();
    if (!path.isEmpty()) paths.push_back(S(path));
  }
  return paths;
}

void RestoreTab::UpdateRestoreSelected() {
  // Enabled only while no restore is running, the grid's entries belong to a listed archive, and
  // at least one selected row has a stored path.
  restoreSelected_->setEnabled(!restoring_ && !listedArchive_.empty() &&
                               !SelectedEntryPaths().empty());
}

void RestoreTab::ShowArchiveState(const std::vector<std::string>& damage,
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
    if (problems.size() > kNamed) named << QStringLiteral("...");
    lines << QStringLiteral("Not restored: %1 %2: ")
                     .arg(problems.size())
                     .arg(problems.size() == 1 ? QStringLiteral("entry")
                                               : QStringLiteral("entries")) +
                 named.join(QStringLiteral(", "));
  }
  archiveState_->setText(lines.join(QLatin1Char('\n')));
  // The label is hidden when there is neither damage nor a problem.
  archiveState_->setVisible(!lines.isEmpty());
}

std::string RestoreTab::FileNameAt(int row) const {
  // A negative row, or a row without an item, gives an empty name.
  const QTableWidgetItem* item = row >= 0 ? archives_->item(row, 0) : nullptr;
  return item ? base::Trim(S(item->text())) : std::string();
}

int RestoreTab::CurrentRow() const {
  const int row = archives_->currentRow();
  // With no current row, actions fall back to row 0. For an empty folder that row holds the blank
  // placeholder.
  return row >= 0 ? row : 0;
}

std::string RestoreTab::TrimmedFolder() {
  const std::string folder = base::Trim(S(archiveFolder_->text()));
  // Writing the trimmed text back keeps the field in step with the paths built from it.
  // ShowFoundEntry's comparison with listedArchive_ relies on this.
  archiveFolder_->setText(Q(folder));
  return folder;
}

zip::TUZOverwriteMode RestoreTab::CheckedOverwriteMode() const {
  const int id = overwriteGroup_->checkedId();
  // The id is the mode's integer value set in BuildOptionsGroup. With no button checked, the mode
  // is Never.
  return id < 0 ? zip::TUZOverwriteMode::Never : static_cast<zip::TUZOverwriteMode>(id);
}

}  // namespace gui
