// Rename, copy and delete of a project across project.ini, the stored list and StoreNumber.txt.
#include "core/ProjectCommands.h"

#include <algorithm>

#include "base/Paths.h"
#include "base/Text.h"
#include "core/GlobalSettings.h"
#include "core/IniFile.h"
#include "core/RetentionRing.h"

namespace core {

namespace {

// Makes the form name its archives with prefix: the prefix field, and the archive path when
// its name starts with the old prefix (the suffix after it stays as shown). A name typed by hand
// stays as it is; the stored prefix governs every later composition.
void GiveArchivePrefix(ProjectForm& form, const std::string& prefix) {
  const std::string oldPrefix = base::Trim(form.prefix);
  form.prefix = prefix;
  const std::string path = base::Trim(form.archivePath);
  const std::string file = base::ExtractFileName(path);
  if (!oldPrefix.empty() && file.starts_with(oldPrefix))
    form.archivePath = base::ExtractFilePath(path) + prefix + file.substr(oldPrefix.size());
}

}  // namespace

std::optional<std::string> FindProject(const std::vector<std::string>& projects,
                                       const std::string& name) {
  const std::string wanted = base::Trim(name);
  for (const std::string& p : projects)
    if (base::SameText(p, wanted)) return p;
  return std::nullopt;
}

NewNameCheck CheckNewProjectName(const std::vector<std::string>& projects,
                                 const std::string& current, const std::string& newName) {
  auto found = FindProject(projects, newName);
  if (!found) return NewNameCheck::Free;
  return base::SameText(*found, base::Trim(current)) ? NewNameCheck::SameProject
                                                     : NewNameCheck::Taken;
}

std::optional<std::string> RenameProject(const DataFolder& folder,
                                         std::vector<std::string>& projects,
                                         const std::string& oldName, const std::string& newName,
                                         ProjectForm& form) {
  const std::string name = base::Trim(newName);
  if (auto message = SaveProject(folder, name, form)) return message;
  RenameRing(folder, oldName, name);
  // The form does not hold the Restore tab's folder choice: it moves with the record.
  IniFile(folder.ProjectIni()).Edit([&](IniDocument& doc) {
    const std::string restoreFolder = doc.ReadString(ProjectSection(oldName), kKeyRestoreFolder);
    if (!restoreFolder.empty())
      doc.WriteString(ProjectSection(name), kKeyRestoreFolder, restoreFolder);
    doc.EraseSection(ProjectSection(oldName));
  });
  std::replace(projects.begin(), projects.end(), oldName, name);
  SortProjectNames(projects);
  SaveProjectList(folder, projects);
  return std::nullopt;
}

std::optional<std::string> CopyProject(const DataFolder& folder, std::vector<std::string>& projects,
                                       const std::string& newName, ProjectForm& form) {
  const std::string name = base::Trim(newName);
  ProjectForm copy = form;
  GiveArchivePrefix(copy, name);
  if (auto message = SaveProject(folder, name, copy)) return message;
  form = std::move(copy);
  projects.push_back(name);
  SortProjectNames(projects);
  SaveProjectList(folder, projects);
  return std::nullopt;
}

void DeleteProject(const DataFolder& folder, std::vector<std::string>& projects,
                   const std::string& project) {
  projects.erase(std::remove(projects.begin(), projects.end(), project), projects.end());
  IniFile(folder.ProjectIni()).Edit([&](IniDocument& doc) {
    doc.EraseSection(ProjectSection(project));
  });
  SaveProjectList(folder, projects);
  EraseRing(folder, project);
}

}  // namespace core
