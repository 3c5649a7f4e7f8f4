// Finding the data folder and the home folder.
#include "core/DataFolder.h"

#include <filesystem>
#include <mutex>

#include "base/Environment.h"
#include "base/FileUtils.h"
#include "base/Paths.h"
#include "base/Process.h"

namespace core {

namespace {

std::mutex overrideMutex;
std::string overrideFolder;  // guarded by overrideMutex

std::string Env(const char* name) {
  return base::EnvironmentVariable(name).value_or("");
}

// The folder as an absolute path with a trailing separator.
std::string AbsoluteFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(folder, ec);
  return base::IncludeTrailingPathDelimiter(ec ? folder : abs.lexically_normal().string());
}

// Empty when the system cannot tell the program's file: the portable install is then not looked
// for.
std::string ExecutableFolder() {
  const base::ExecutablePath exe = base::OwnExecutable();
  return exe.error ? std::string() : base::ExtractFilePath(exe.path);
}

}  // namespace

std::string ResolveDataFolder(const DataFolderSources& s) {
  if (!s.overrideFolder.empty()) return AbsoluteFolder(s.overrideFolder);
  if (!s.ovaruzHome.empty()) return AbsoluteFolder(s.ovaruzHome);
  if (!s.exeFolder.empty()) {
    std::string exe = base::IncludeTrailingPathDelimiter(s.exeFolder);
    if (base::FileExists(exe + kProjectIniName)) return exe;
  }
  // The XDG rules ignore a relative $XDG_CONFIG_HOME.
  if (!s.xdgConfigHome.empty() && s.xdgConfigHome.front() == '/')
    return base::IncludeTrailingPathDelimiter(base::JoinPath(s.xdgConfigHome, "ovaruz"));
  std::string home = s.home.empty() ? "/" : s.home;
  return base::IncludeTrailingPathDelimiter(
      base::JoinPath(base::JoinPath(home, ".config"), "ovaruz"));
}

void SetDataFolderOverride(const std::string& folder) {
  std::lock_guard<std::mutex> guard(overrideMutex);
  overrideFolder = folder;
}

std::string ProgramFolder() {
  DataFolderSources s;
  {
    std::lock_guard<std::mutex> guard(overrideMutex);
    s.overrideFolder = overrideFolder;
  }
  s.ovaruzHome = Env("OVARUZ_HOME");
  if (s.overrideFolder.empty() && s.ovaruzHome.empty()) s.exeFolder = ExecutableFolder();
  s.xdgConfigHome = Env("XDG_CONFIG_HOME");
  s.home = HomeFolder();
  return ResolveDataFolder(s);
}

std::string HomeFolder() {
  return base::IncludeTrailingPathDelimiter(base::HomeFolder());
}

DataFolder::DataFolder(const std::string& folder)
    : path_(folder.empty() ? std::string() : base::IncludeTrailingPathDelimiter(folder)) {}

}  // namespace core
