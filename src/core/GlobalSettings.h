// The global settings: the Common section of project.ini with the project list, the held
// preferences, the Restore tab's sort order, the scheduling switch, and the saved wildcard list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/DataFolder.h"

namespace core {

inline constexpr const char* kCommonSection = "Common";
// The range of Log Count that Preferences offers; values outside it (only from a hand-edited
// file) are brought into it when read.
inline constexpr int kMinLogCount = 10;
inline constexpr int kMaxLogCount = 200;
// Key names of the Common section.
inline constexpr const char* kKeyProjectCount = "Project Count";
inline constexpr const char* kKeyProjectWord = "Count";  // Count0, Count1, ...: the project names
inline constexpr const char* kKeyLastProject = "Last Project";
inline constexpr const char* kKeyByField = "By Field";
inline constexpr const char* kKeySort = "Sort";
inline constexpr const char* kKeyAutoRun = "Auto Run";
inline constexpr const char* kKeyIsMinimized = "Is Minimized";
inline constexpr const char* kKeyIsAppend0 = "Is Append 0";
inline constexpr const char* kKeyWidth = "Width";
inline constexpr const char* kKeyIsOverWrite = "IsOverWrite";
inline constexpr const char* kKeyPromptBeforeBackup = "PromptBeforeBackup";
inline constexpr const char* kKeyLogCount = "Log Count";
inline constexpr const char* kKeyEnableSchedule = "Enable schedule";
// Whether the projects the wizard makes verify their archives (on when missing).
inline constexpr const char* kKeyVerifyNewProjects = "Verify new projects";
// The main window's place at the last exit: its client area and whether it was maximised.
inline constexpr const char* kKeyWindowLeft = "Window Left";
inline constexpr const char* kKeyWindowTop = "Window Top";
inline constexpr const char* kKeyWindowWidth = "Window Width";
inline constexpr const char* kKeyWindowHeight = "Window Height";
inline constexpr const char* kKeyWindowMaximized = "Window Maximized";
inline constexpr const char* kKeyWildcardTotal = "Wildcard Total";
inline constexpr const char* kKeyWildcardWord = "Wildcard";  // Wildcard0, Wildcard1, ...

// A window's client area in screen coordinates.
struct WindowRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// Sort fields of the Restore tab's archive list (the values stored as By Field).
enum class ArchiveSortField : int { ByName = 0, BySize = 1, ByDate = 2 };

struct GlobalSettings {
  std::vector<std::string> projects;  // sorted without regard to case
  std::string currentProject;         // the listed name made current; empty when none
  ArchiveSortField sortField = ArchiveSortField::ByDate;  // the Restore tab's archive list
  bool sortDescending = false;
  bool autoRun = false;
  bool startMinimized = false;
  bool padNumber = false;  // pad the running number with zeros
  int numberWidth = 2;     // padded to this many digits
  bool overwriteArchives = false;
  bool promptBeforeBackup = false;
  int logCount = 50;
  bool enableSchedule = true;
  bool verifyNewProjects = true;             // projects the wizard makes read each archive back
  std::optional<WindowRect> windowGeometry;  // the main window's place; none stored yet
  bool windowMaximized = false;

  // True when the window starts minimised (started with the system and asked to be minimised).
  bool StartMinimized() const { return autoRun && startMinimized; }
};

// Sorts names without regard to case, keeping the stored order of names that differ only in case.
void SortProjectNames(std::vector<std::string>& names);

// The listed name that equals lastProject without regard to case; else the first listed name;
// else empty.
std::string ChooseCurrentProject(const std::vector<std::string>& projects,
                                 const std::string& lastProject);

// Reads the Common section of project.ini (a missing file gives the defaults). The project list
// holds the non-empty names Count0 .. Count<Project Count - 1>, sorted; the current project is
// chosen from Last Project. A By Field or Sort value outside its range keeps the value of
// previous. Log Count is brought into kMinLogCount .. kMaxLogCount. The window's place counts as
// stored only with all four of its keys, width and height above 0. Never throws for file content.
GlobalSettings LoadGlobalSettings(const DataFolder& folder,
                                  const GlobalSettings& previous = GlobalSettings());

// Writes the settings held while the program runs, as at exit, in one replacement of project.ini:
// Is Append 0, Width, IsOverWrite, PromptBeforeBackup, Last Project (currentProject),
// Project Count and Count0.. (sorted), By Field, Sort, Log Count, Enable schedule, then the
// window's place (Window Left, Top, Width, Height, Maximized) when it holds one. With no projects
// nothing is written. Auto Run, Is Minimized and Verify new projects are not written
// (SavePreferences does). Throws EIniFileException when project.ini cannot be written.
void SaveGlobalSettings(const DataFolder& folder, const GlobalSettings& settings);

// Writes what Preferences' Apply stores, all at once: Auto Run, Is Minimized, Is Append 0, Width,
// IsOverWrite, PromptBeforeBackup, Log Count, Verify new projects. Throws EIniFileException on a
// failed write.
void SavePreferences(const DataFolder& folder, const GlobalSettings& settings);

// Writes Project Count and Count0.. with the names sorted, leaving keys of a longer earlier list
// in place. Throws EIniFileException on a failed write.
void SaveProjectList(const DataFolder& folder, const std::vector<std::string>& projects);

// The saved wildcard patterns: the non-empty values of Wildcard0 .. Wildcard<Wildcard Total - 1>.
std::vector<std::string> LoadWildcards(const DataFolder& folder);
// Writes Wildcard Total and Wildcard0.. in list order; keys of a longer earlier list stay.
// Throws EIniFileException on a failed write.
void SaveWildcards(const DataFolder& folder, const std::vector<std::string>& patterns);

}  // namespace core
