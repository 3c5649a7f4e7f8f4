// How the writer's tests look at what it left: a whole archive extracted with the library's
// reader into a temporary folder, a folder read back as a map of relative paths to contents, and
// the writer's temporary files in a folder; and the data the tests write: incompressible noise
// and plain text of a given size.
#pragma once

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/FileUtils.h"
#include "zip/TZipReader.h"

namespace testsupport {

// n bytes that do not compress, the same for the same seed.
inline std::string Noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// n bytes of numbered text lines.
inline std::string TextOf(std::size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i) s += "line " + std::to_string(i) + " of some text\n";
  s.resize(n);
  return s;
}

// Every file and folder below root by "/"-separated relative path; folders end with "/".
inline std::map<std::string, std::string> ReadTree(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string rel = std::filesystem::relative(e.path(), root).generic_string();
    if (e.is_directory())
      tree[rel + "/"] = "";
    else
      tree[rel] = ReadFile(e.path().string());
  }
  return tree;
}

// Extracts the whole archive with the library's reader; the tree it leaves.
inline std::map<std::string, std::string> Unpack(const std::string& archive,
                                                 const std::string& password = "") {
  TempDir out;
  zip::TZipReader r;
  r.SetZipName(archive);
  r.Password = password;
  r.SetDestDir(out.Path().string());
  r.RecreateDirs = true;
  r.OverwriteMode = zip::TUZOverwriteMode::Always;
  r.DoAll = true;
  r.UnZip();
  return ReadTree(out.Path());
}

// Paths of the files in folder whose names have the form of the writer's temporary archives.
inline std::vector<std::string> WriterTempsIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (base::IsWriterTempName(e.path().filename().string())) names.push_back(e.path().string());
  return names;
}

}  // namespace testsupport
