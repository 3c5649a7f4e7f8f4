// Tests of the global settings: defaults, the project list, the held values, what exit writes,
// and the saved wildcard list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/GlobalSettings.h"
#include "core/IniFile.h"

namespace core {
namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

// With no project.ini, every field takes its default, including date sorting ascending, width 2,
// 50 log lines and the schedule on.
TEST(GlobalSettingsTest, MissingFileGivesDefaults) {
  TempDir dir;
  GlobalSettings s = LoadGlobalSettings(DataFolder(dir.Path().string()));
  EXPECT_TRUE(s.projects.empty());
  EXPECT_EQ(s.currentProject, "");
  EXPECT_EQ(s.sortField, ArchiveSortField::ByDate);
  EXPECT_FALSE(s.sortDescending);
  EXPECT_FALSE(s.StartMinimized());
  EXPECT_FALSE(s.padNumber);
  EXPECT_EQ(s.numberWidth, 2);
  EXPECT_FALSE(s.overwriteArchives);
  EXPECT_FALSE(s.promptBeforeBackup);
  EXPECT_EQ(s.logCount, 50);
  EXPECT_TRUE(s.enableSchedule);
}

// Project Count=4 reads Count0 to Count3. The empty Count1 is skipped and Count4 is ignored. The
// list sorts without regard to case. Last Project=GAMMA matches gamma and takes the list's
// spelling.
TEST(GlobalSettingsTest, LoadsListSortedSkippingEmptyAndChoosesCurrent) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  WriteFile(folder.ProjectIni(),
            "[Common]\nProject Count=4\nCount0=beta\nCount1=\nCount2=Alpha\nCount3=gamma\n"
            "Count4=beyond the count\nLast Project=GAMMA\n");
  GlobalSettings s = LoadGlobalSettings(folder);
  EXPECT_EQ(s.projects, (Names{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(s.currentProject, "gamma");

  // A last project missing from the list falls back to the first of the sorted list.
  IniFile(folder.ProjectIni()).WriteString("Common", "Last Project", "gone");
  EXPECT_EQ(LoadGlobalSettings(folder).currentProject, "Alpha");
}

// By Field=7 and Sort=2 are out of range, so the held values passed in stay. Log Count=100000 is
// cut to kMaxLogCount.
TEST(GlobalSettingsTest, OutOfRangeValuesKeepHeldOnesOrAreBounded) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  WriteFile(folder.ProjectIni(),
            "[Common]\nBy Field=7\nSort=2\nAuto Run=0\nIs Minimized=1\nLog Count=100000\n");
  GlobalSettings held;
  held.sortField = ArchiveSortField::ByName;
  held.sortDescending = true;
  GlobalSettings s = LoadGlobalSettings(folder, held);
  EXPECT_EQ(s.sortField, ArchiveSortField::ByName);
  EXPECT_TRUE(s.sortDescending);
  EXPECT_FALSE(s.StartMinimized());  // Is Minimized counts only with Auto Run
  EXPECT_EQ(s.logCount, kMaxLogCount);

  // The same Is Minimized=1 now counts, because Auto Run is set.
  IniFile(folder.ProjectIni()).WriteInteger("Common", "Auto Run", 1);
  EXPECT_TRUE(LoadGlobalSettings(folder).StartMinimized());
}

// The expected text fixes the key order and shows the list saved sorted, booleans as 0 or 1, and
// BySize as By Field=1.
TEST(GlobalSettingsTest, ExitWritesSortedListAndHeldValuesThatLoadBack) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  GlobalSettings s;
  s.projects = {"beta", "Alpha"};
  s.currentProject = "beta";
  s.sortField = ArchiveSortField::BySize;
  s.sortDescending = true;
  s.padNumber = true;
  s.numberWidth = 4;
  s.overwriteArchives = true;
  s.promptBeforeBackup = true;
  s.logCount = 20;
  s.enableSchedule = false;
  SaveGlobalSettings(folder, s);
  EXPECT_EQ(ReadFile(folder.ProjectIni()),
            "[Common]\nIs Append 0=1\nWidth=4\nIsOverWrite=1\nPromptBeforeBackup=1\n"
            "Last Project=beta\nProject Count=2\nCount0=Alpha\nCount1=beta\nBy Field=1\n"
            "Sort=1\nLog Count=20\nEnable schedule=0\n");

  // Every field saved above loads back unchanged, and the list comes back sorted.
  GlobalSettings back = LoadGlobalSettings(folder);
  EXPECT_EQ(back.projects, (Names{"Alpha", "beta"}));
  EXPECT_EQ(back.currentProject, "beta");
  EXPECT_EQ(back.sortField, ArchiveSortField::BySize);
  EXPECT_TRUE(back.sortDescending);
  EXPECT_TRUE(back.padNumber);
  EXPECT_EQ(back.numberWidth, 4);
  EXPECT_TRUE(back.overwriteArchives);
  EXPECT_TRUE(back.promptBeforeBackup);
  EXPECT_EQ(back.logCount, 20);
  EXPECT_FALSE(back.enableSchedule);
}

// An empty project list means no write at all, so no file appears even though numberWidth differs
// from its default.
TEST(GlobalSettingsTest, ExitWithoutProjectsWritesNothing) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  GlobalSettings s;
  s.numberWidth = 9;
  SaveGlobalSettings(folder, s);
  EXPECT_FALSE(std::filesystem::exists(folder.ProjectIni()));
}

// One SavePreferences call stores the start, padding, width and log values. StartMinimized() needs
// both autoRun and startMinimized.
TEST(GlobalSettingsTest, PreferencesStoreAllTheirValuesAtOnce) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  GlobalSettings s;
  s.autoRun = true;
  s.startMinimized = true;
  s.padNumber = true;
  s.numberWidth = 5;
  s.logCount = 10;
  SavePreferences(folder, s);
  GlobalSettings back = LoadGlobalSettings(folder);
  EXPECT_TRUE(back.StartMinimized());
  EXPECT_TRUE(back.padNumber);
  EXPECT_EQ(back.numberWidth, 5);
  EXPECT_EQ(back.logCount, 10);
}

// Saving a shorter list leaves the old keys beyond it in the file. Readers stop at the new count,
// and the empty middle wildcard is skipped on reading.
TEST(GlobalSettingsTest, ShorterListsLeaveOldKeysUnread) {
  TempDir dir;
  DataFolder folder(dir.Path().string());
  SaveWildcards(folder, {"*.doc", "*.txt", "*.XLS", "*.c", "*.h"});
  SaveWildcards(folder, {"*.a", "", "*.b"});
  EXPECT_EQ(LoadWildcards(folder), (Names{"*.a", "*.b"}));
  // Wildcard4 still holds "*.h" from the first save, yet LoadWildcards never returns it.
  EXPECT_EQ(IniFile(folder.ProjectIni()).ReadString("Common", "Wildcard4"), "*.h");

  SaveProjectList(folder, {"c", "B", "a"});
  SaveProjectList(folder, {"z"});
  EXPECT_EQ(LoadGlobalSettings(folder).projects, (Names{"z"}));
  EXPECT_EQ(IniFile(folder.ProjectIni()).ReadString("Common", "Count2"), "c");
}

}  // namespace
}  // namespace core
