// RestoreTab: the Restore tab of the main window: the archives of a folder with their sort menu
// and encryption marks, the entries of the selected archive with their filter, the restore
// options, the restore of the whole archive or of selected entries, the find across the folder's
// archives, and opening, copying and deleting archive files.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ArchiveFolder.h"
#include "core/RestoreChoices.h"
#include "restore/RestoreTabHost.h"
#include "zip/TZipReader.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace gui {

class RestoreTab : public QWidget {
  Q_OBJECT
 public:
  RestoreTab(RestoreTabHost& host, QWidget* parent = nullptr);
  ~RestoreTab() override;

  // Entering the tab: lists the current project's save folder and sets the restore folder to the
  // one last chosen for the project, else to the default from its first backup source.
  void ShowProjectArchives();
  // Lists the archives of the folder field again, sorted as the settings hold, with the newest
  // archive selected and its entries listed.
  void Refresh();
  // The restore command: restores the archive of the current row after confirmation (only the
  // selected entries while "Restore Selected" asks for it). "Always" into the root asks again.
  void RestoreSelectedArchive();
  // "Restore Selected": restores the entries selected in the contents grid, through
  // onRestoreRequested when set.
  void RestoreSelectedEntries();
  // "Find in backups...": searches every archive of the Zip folder; a chosen entry is shown.
  void FindInBackups();
  // Selects the archive named archiveName in the list and the entry stored as storedPath in the
  // contents grid (the filter is cleared so that it shows).
  void ShowFoundEntry(const std::string& archiveName, const std::string& storedPath);
  // When set, the pop-up item "Restore Zip File Selected to..." calls it instead of
  // RestoreSelectedArchive, so the main window's guards apply to both ways of starting a restore.
  std::function<void()> onRestoreRequested;

  // Shows the entries of the archive named name in the folder field's folder.
  void ListArchiveContents(const std::string& name);
  // Sorts the archive list by field in the held direction; the selected archive stays selected
  // (the first row when there was none) and is listed.
  void SortArchiveList(core::ArchiveSortField field);
  // The sort items: holds field and direction in the settings, checks them in the menu and
  // sorts the list.
  void SetSortOrder(core::ArchiveSortField field, bool descending);
  // Brings the archive list's pop-up menu up to date before it opens.
  void UpdateArchiveMenu();
  // Opens the archive of the current row with its associated program.
  void OpenSelectedArchive();
  // Copies the archive of the current row into a chosen folder.
  void CopySelectedArchive();
  // Deletes the archives of the selected rows after a question, then lists the folder again.
  void DeleteSelectedArchives();

  // Replaces how an archive is opened (tests); empty restores the desktop's default.
  using FileOpener = std::function<void(const QString& path)>;
  void SetFileOpener(FileOpener opener);

 private:
  // The steps of building the tab: the readers' settings, the archive list with the restore
  // options above the entries of the selected archive, and the archive list's pop-up menu.
  void SetUpReaders();
  QWidget* BuildArchivesPane(QWidget* parent);
  QGroupBox* BuildFilesGroup(QWidget* parent);
  QGroupBox* BuildOptionsGroup(QWidget* parent);
  QWidget* BuildEntriesPane(QWidget* parent);
  void BuildArchiveMenu();
  void BrowseFolder(QLineEdit* field);

  // Sorts as SortArchiveList(field), then selects and lists the archive named selected (the
  // first row when no row holds it).
  void SortArchiveList(core::ArchiveSortField field, const std::string& selected);
  // A row became current: lists its archive's entries.
  void OnArchiveRowSelected(int row);
  // The sort field held in the settings.
  core::ArchiveSortField HeldSortField() const;
  std::vector<core::ArchiveFileRow> ArchiveRows() const;
  void ShowArchiveRows(const std::vector<core::ArchiveFileRow>& rows);
  void ShowEntryRows(const std::vector<core::ArchiveEntryRow>& rows);
  // Fills the contents grid with the entry rows the filter field lets through.
  void ApplyEntryFilter();
  // The stored paths of the selected rows of the contents grid, in grid order.
  std::vector<std::string> SelectedEntryPaths() const;
  void UpdateRestoreSelected();
  // Keeps the restore folder field as the shown project's choice.
  void KeepRestoreFolder();
  // Shows in archiveState_ what is wrong with the archive (damage of the archive as a whole,
  // entries a restore could not extract); hides it when nothing is.
  void ShowArchiveState(const std::vector<std::string>& damage,
                        const std::vector<zip::TEntryProblem>& problems);
  // The trimmed Filename cell of a row; empty when the row holds no archive.
  std::string FileNameAt(int row) const;
  int CurrentRow() const;
  // Trims the folder field, writes it back and returns it.
  std::string TrimmedFolder();
  zip::TUZOverwriteMode CheckedOverwriteMode() const;

  RestoreTabHost& host_;
  FileOpener opener_;
  // Reads archive directories for the contents grid; kept so an unchanged archive is read once.
  zip::TZipReader listReader_;
  // Extracts; kept so a password given once serves later restores with a blank password field.
  zip::TZipReader restoreReader_;
  int selectDetached_ = 0;               // while above 0, row selections do not list contents
  bool listedWithoutEndRecord_ = false;  // the archive being listed has no end record
  bool restoring_ = false;
  bool restoreSelection_ = false;  // set while "Restore Selected" asks for a restore
  std::string shownProject_;       // the project whose archives the tab was entered for
  std::string listedArchive_;      // the archive whose entries entryRows_ holds
  std::vector<core::ArchiveEntryRow> entryRows_;
  std::size_t shownEntries_ = 0;  // rows of entryRows_ the filter lets through
  core::EncryptionMarks encryptionMarks_;

  // The archive list: its folder, the archives, the entries of the current one.
  QLineEdit* archiveFolder_ = nullptr;
  QToolButton* archiveFolderButton_ = nullptr;
  QTableWidget* archives_ = nullptr;
  QLabel* archiveCount_ = nullptr;
  QTableWidget* entries_ = nullptr;
  QLabel* entryCount_ = nullptr;
  QLabel* archiveState_ = nullptr;
  QLineEdit* entryFilter_ = nullptr;
  QPushButton* restoreSelected_ = nullptr;
  QPushButton* findInBackups_ = nullptr;

  // The restore options.
  QLineEdit* restoreFolder_ = nullptr;
  QToolButton* restoreFolderButton_ = nullptr;
  QLineEdit* password_ = nullptr;
  QButtonGroup* overwriteGroup_ = nullptr;
  QCheckBox* useOriginalFolders_ = nullptr;

  // The archive list's pop-up menu.
  QMenu* archiveMenu_ = nullptr;
  QMenu* sortMenu_ = nullptr;
  QAction* byNameItem_ = nullptr;
  QAction* bySizeItem_ = nullptr;
  QAction* byDateItem_ = nullptr;
  QAction* ascendingItem_ = nullptr;
  QAction* descendingItem_ = nullptr;
  QAction* fileItemsSeparator_ = nullptr;  // above the items that need an archive
  QAction* openItem_ = nullptr;
  QAction* copyItem_ = nullptr;
  QAction* deleteItem_ = nullptr;
  QAction* restoreSeparator_ = nullptr;  // above the restore item
  QAction* restoreItem_ = nullptr;
};

}  // namespace gui
