// Reading and writing the Common section of project.ini.
#include "core/GlobalSettings.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "base/Text.h"
#include "core/IniFile.h"

namespace core {

namespace {

// Every key this file reads or writes lies in the Common section.
constexpr const char* kSection = kCommonSection;

// Taken by value so the sort does not reorder the caller's list; Count0 onward follow the sorted
// order. Keys beyond the new count stay in the file, but readers stop at the stored count.
void WriteProjectList(IniDocument& doc, std::vector<std::string> projects) {
  SortProjectNames(projects);
  doc.WriteInteger(kSection, kKeyProjectCount, static_cast<int>(projects.size()));
  for (std::size_t i = 0; i < projects.size(); ++i)
    doc.WriteString(kSection, kKeyProjectWord + std::to_string(i), projects[i]);
}

// How one key of the Common section takes its value from the held settings.
struct SettingWriter {
  const char* key;
  // Receives its own key so that one function can serve several keys of the same type.
  void (*write)(IniDocument& doc, const char* key, const GlobalSettings& s);
};

// One instantiation per bool member lets the table pair a key with a field without a hand-written
// function for each.
template <bool GlobalSettings::*Field>
void WriteBoolField(IniDocument& doc, const char* key, const GlobalSettings& s) {
  doc.WriteBool(kSection, key, s.*Field);
}

template <int GlobalSettings::*Field>
void WriteIntegerField(IniDocument& doc, const char* key, const GlobalSettings& s) {
  doc.WriteInteger(kSection, key, s.*Field);
}

void WriteLastProject(IniDocument& doc, const char* key, const GlobalSettings& s) {
  doc.WriteString(kSection, key, s.currentProject);
}

void WriteProjects(IniDocument& doc, const char*, const GlobalSettings& s) {
  WriteProjectList(doc, s.projects);
}

void WriteByField(IniDocument& doc, const char* key, const GlobalSettings& s) {
  doc.WriteInteger(kSection, key, static_cast<int>(s.sortField));
}

void WriteSort(IniDocument& doc, const char* key, const GlobalSettings& s) {
  // Stored as 1 or 0, the only two values LoadGlobalSettings accepts for this key.
  doc.WriteInteger(kSection, key, s.sortDescending ? 1 : 0);
}

// The window's place stands for its five keys; nothing is written while none is held.
void WriteWindowPlace(IniDocument& doc, const char*, const GlobalSettings& s) {
  // With no place held the five keys keep whatever the file already has.
  if (!s.windowGeometry) return;
  doc.WriteInteger(kSection, kKeyWindowLeft, s.windowGeometry->left);
  doc.WriteInteger(kSection, kKeyWindowTop, s.windowGeometry->top);
  doc.WriteInteger(kSection, kKeyWindowWidth, s.windowGeometry->width);
  doc.WriteInteger(kSection, kKeyWindowHeight, s.windowGeometry->height);
  doc.WriteBool(kSection, kKeyWindowMaximized, s.windowMaximized);
}

std::optional<WindowRect> ReadWindowPlace(const IniDocument& doc) {
  // INT_MIN marks an absent left or top, since zero and negative positions are accepted as real
  // values.
  constexpr int kMissing = std::numeric_limits<int>::min();
  WindowRect r;
  r.left = doc.ReadInteger(kSection, kKeyWindowLeft, kMissing);
  r.top = doc.ReadInteger(kSection, kKeyWindowTop, kMissing);
  r.width = doc.ReadInteger(kSection, kKeyWindowWidth, 0);
  r.height = doc.ReadInteger(kSection, kKeyWindowHeight, 0);
  // Any missing coordinate or a width or height of 0 or less discards the whole place, so a
  // half-written set is never used.
  if (r.left == kMissing || r.top == kMissing || r.width <= 0 || r.height <= 0) return std::nullopt;
  return r;
}

// Every key a save may write. Project Count stands for the whole list: the count and Count0..
constexpr SettingWriter kSettingWriters[] = {
    {kKeyAutoRun, WriteBoolField<&GlobalSettings::autoRun>},
    {kKeyIsMinimized, WriteBoolField<&GlobalSettings::startMinimized>},
    {kKeyIsAppend0, WriteBoolField<&GlobalSettings::padNumber>},
    {kKeyWidth, WriteIntegerField<&GlobalSettings::numberWidth>},
    {kKeyIsOverWrite, WriteBoolField<&GlobalSettings::overwriteArchives>},
    {kKeyPromptBeforeBackup, WriteBoolField<&GlobalSettings::promptBeforeBackup>},
    {kKeyLastProject, WriteLastProject},
    {kKeyProjectCount, WriteProjects},
    {kKeyByField, WriteByField},
    {kKeySort, WriteSort},
    {kKeyLogCount, WriteIntegerField<&GlobalSettings::logCount>},
    {kKeyEnableSchedule, WriteBoolField<&GlobalSettings::enableSchedule>},
    {kKeyVerifyNewProjects, WriteBoolField<&GlobalSettings::verifyNewProjects>},
    {kKeyWindowLeft, WriteWindowPlace},
};

// Writes the given keys from the held settings, in the given order, in one replacement of
// project.ini. A key without a writer is a programming error (std::logic_error, nothing written).
void WriteSettings(const DataFolder& folder, const GlobalSettings& s,
                   std::initializer_list<const char*> keys) {
  // All writers are looked up before the file is opened, so an unknown key throws without anything
  // being written.
  std::vector<const SettingWriter*> writers;
  for (const char* key : keys) {
    auto found = std::find_if(
        std::begin(kSettingWriters), std::end(kSettingWriters),
        [&](const SettingWriter& writer) { return std::string_view(writer.key) == key; });
    if (found == std::end(kSettingWriters))
      throw std::logic_error(std::string("No writer for the setting ") + key);
    writers.push_back(&*found);
  }
  // Every requested key goes into one Edit, so the file receives the whole set of changes in one
  // replacement.
  IniFile(folder.ProjectIni()).Edit([&](IniDocument& doc) {
    for (const SettingWriter* writer : writers) writer->write(doc, writer->key, s);
  });
}

}  // namespace

void SortProjectNames(std::vector<std::string>& names) {
  // stable_sort keeps names that CompareText ranks equal in the order they were given.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return base::CompareText(a, b) < 0;
  });
}

std::string ChooseCurrentProject(const std::vector<std::string>& projects,
                                 const std::string& lastProject) {
  // The match returns the list's own spelling of the name, not lastProject's.
  for (const std::string& name : projects)
    if (base::SameText(name, lastProject)) return name;
  // No match falls back to the first project after sorting; an empty list gives an empty name.
  return projects.empty() ? std::string() : projects.front();
}

GlobalSettings LoadGlobalSettings(const DataFolder& folder, const GlobalSettings& previous) {
  IniDocument doc = IniFile(folder.ProjectIni()).Load();
  // Starting from previous keeps every field this function does not read, and the value of any key
  // whose stored value is refused below.
  GlobalSettings s = previous;
  s.promptBeforeBackup = doc.ReadBool(kSection, kKeyPromptBeforeBackup, false);
  s.projects =
      doc.ReadList(kSection, kKeyProjectWord, 0, doc.ReadInteger(kSection, kKeyProjectCount, 0));
  SortProjectNames(s.projects);
  s.currentProject = ChooseCurrentProject(s.projects, doc.ReadString(kSection, kKeyLastProject));
  // A stored ByField outside 0..2 leaves the previous field in place; a missing key gives 2.
  const int sortField = doc.ReadInteger(kSection, kKeyByField, 2);
  if (sortField >= 0 && sortField <= 2) s.sortField = static_cast<ArchiveSortField>(sortField);
  int sort = doc.ReadInteger(kSection, kKeySort, 0);
  // Any Sort value other than 0 or 1 leaves the previous direction unchanged.
  if (sort == 0 || sort == 1) s.sortDescending = sort == 1;
  s.autoRun = doc.ReadBool(kSection, kKeyAutoRun, false);
  s.startMinimized = doc.ReadBool(kSection, kKeyIsMinimized, false);
  s.padNumber = doc.ReadBool(kSection, kKeyIsAppend0, false);
  s.numberWidth = doc.ReadInteger(kSection, kKeyWidth, 2);
  s.overwriteArchives = doc.ReadBool(kSection, kKeyIsOverWrite, false);
  // Out-of-range counts are pulled into kMinLogCount..kMaxLogCount rather than refused; a missing
  // key gives 50 before clamping.
  s.logCount = std::clamp(doc.ReadInteger(kSection, kKeyLogCount, 50), kMinLogCount, kMaxLogCount);
  // The schedule and the verification of new projects default to on when their keys are missing,
  // unlike the other flags.
  s.enableSchedule = doc.ReadBool(kSection, kKeyEnableSchedule, true);
  s.verifyNewProjects = doc.ReadBool(kSection, kKeyVerifyNewProjects, true);
  s.windowGeometry = ReadWindowPlace(doc);
  s.windowMaximized = doc.ReadBool(kSection, kKeyWindowMaximized, false);
  return s;
}

void SaveGlobalSettings(const DataFolder& folder, const GlobalSettings& s) {
  // With no projects nothing is saved at all, including the settings that do not depend on the
  // list.
  if (s.projects.empty()) return;
  // This set adds the project list, last project, sorting, schedule flag and window place, but
  // leaves out AutoRun, IsMinimized and VerifyNewProjects, which SavePreferences writes.
  WriteSettings(
      folder, s,
      {kKeyIsAppend0, kKeyWidth, kKeyIsOverWrite, kKeyPromptBeforeBackup, kKeyLastProject,
       kKeyProjectCount, kKeyByField, kKeySort, kKeyLogCount, kKeyEnableSchedule, kKeyWindowLeft});
}

void SavePreferences(const DataFolder& folder, const GlobalSettings& s) {
  WriteSettings(folder, s,
                {kKeyAutoRun, kKeyIsMinimized, kKeyIsAppend0, kKeyWidth, kKeyIsOverWrite,
                 kKeyPromptBeforeBackup, kKeyLogCount, kKeyVerifyNewProjects});
}

void SaveProjectList(const DataFolder& folder, const std::vector<std::string>& projects) {
  // Only the count and the name keys are written; the rest of the Common section is left as it is.
  IniFile(folder.ProjectIni()).Edit([&](IniDocument& doc) { WriteProjectList(doc, projects); });
}

std::vector<std::string> LoadWildcards(const DataFolder& folder) {
  IniDocument doc = IniFile(folder.ProjectIni()).Load();
  // The stored WildcardTotal decides how many pattern keys are read; a missing total gives an
  // empty list.
  return doc.ReadList(kSection, kKeyWildcardWord, 0,
                      doc.ReadInteger(kSection, kKeyWildcardTotal, 0));
}

void SaveWildcards(const DataFolder& folder, const std::vector<std::string>& patterns) {
  IniFile(folder.ProjectIni()).Edit([&](IniDocument& doc) {
    // The total is written before the patterns so that LoadWildcards reads back exactly this many
    // keys.
    doc.WriteInteger(kSection, kKeyWildcardTotal, static_cast<int>(patterns.size()));
    for (std::size_t i = 0; i < patterns.size(); ++i)
      doc.WriteString(kSection, kKeyWildcardWord + std::to_string(i), patterns[i]);
  });
}

}  // namespace core
