// Recording archives in the retention ring, and moving or removing a project's ring.
#include "core/RetentionRing.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "base/FileUtils.h"
#include "base/Text.h"
#include "core/IniFile.h"

namespace core {

namespace {

std::string SlotKey(int slot) {
  return "N" + std::to_string(slot);
}

// Paths that must survive: existing files by identity, all by their normalised spelling.
class HeldPaths {
 public:
  void Add(const std::string& path) {
    if (path.empty()) return;
    spellings_.insert(Normal(path));
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) files_.emplace(st.st_dev, st.st_ino);
  }
  bool Holds(const std::string& path) const {
    if (spellings_.count(Normal(path)) != 0) return true;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && files_.count({st.st_dev, st.st_ino}) != 0;
  }

 private:
  static std::string Normal(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().string();
  }
  std::set<std::string> spellings_;
  std::set<std::pair<dev_t, ino_t>> files_;
};

}  // namespace

bool IsRingPlaceholder(const std::string& value) {
  const std::string word = "NoFile";
  return value.size() > word.size() && value.starts_with(word) &&
         std::all_of(value.begin() + static_cast<std::ptrdiff_t>(word.size()), value.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> RingPaths(const IniDocument& ring, std::string_view project) {
  const int max = std::clamp(ring.ReadInteger(project, "Max", 2), 1, kMaxKeepCount);
  const int head = ring.ReadInteger(project, "Head", 0);
  std::vector<std::string> paths;
  for (int k = 0; k < max; ++k) {
    // Head is the newest slot; the ones before it, wrapping round, are older.
    const int slot = (((head - 1 - k) % max) + max) % max + 1;
    std::string value = ring.ReadString(project, SlotKey(slot));
    if (!value.empty() && !IsRingPlaceholder(value)) paths.push_back(std::move(value));
  }
  return paths;
}

bool RingHolds(const DataFolder& folder, std::string_view project, const std::string& path) {
  HeldPaths held;
  for (const std::string& name : RingPaths(IniFile(folder.StoreNumberFile()).Load(), project))
    held.Add(name);
  return held.Holds(path);
}

void RecordArchiveInRing(const DataFolder& folder, std::string_view project, ArchiveSuffix suffix,
                         int keepCount, const std::string& path) {
  if (suffix == ArchiveSuffix::None) return;
  const int keep = std::clamp(keepCount, kMinKeepCount, kMaxKeepCount);
  std::vector<std::string> dropped;  // files that fall out of the ring
  std::vector<std::string> live;     // the ring's slots 1..keep afterwards
  IniFile(folder.StoreNumberFile()).Edit([&](IniDocument& doc) {
    // Values from a hand-edited file are bounded so that the loops below stay short.
    const int max = std::clamp(doc.ReadInteger(project, "Max", 2), 1, kMaxKeepCount);
    int head = std::max(0, doc.ReadInteger(project, "Head", 0));
    // A path the ring holds already (an archive written again under its name) leaves its slot,
    // so that it is held once, as the newest: the slots are renumbered oldest first with the
    // freed ones oldest of all, and the new archive takes the first of them.
    std::vector<std::string> oldestFirst;
    for (int k = 1; k <= max; ++k)
      oldestFirst.push_back(doc.ReadString(project, SlotKey(((head + k - 1) % max) + 1)));
    HeldPaths recorded;
    recorded.Add(path);
    const auto stays =
        std::remove_if(oldestFirst.begin(), oldestFirst.end(),
                       [&](const std::string& e) { return !e.empty() && recorded.Holds(e); });
    const auto freed = std::distance(stays, oldestFirst.end());
    if (freed > 0) {
      oldestFirst.erase(stays, oldestFirst.end());
      oldestFirst.insert(oldestFirst.begin(), static_cast<std::size_t>(freed), std::string());
      for (int k = 1; k <= max; ++k)
        doc.WriteString(project, SlotKey(k), oldestFirst[static_cast<std::size_t>(k - 1)]);
      head = max;
    }
    if (keep < max) {
      // The limit was lowered: list the ring from oldest to newest, drop the oldest beyond the
      // limit and renumber the rest so that slot 1 is the oldest kept and slot keep the newest.
      std::vector<std::string> entries;
      for (int k = 1; k <= max; ++k)
        entries.push_back(doc.ReadString(project, SlotKey(((head + k - 1) % max) + 1)));
      dropped.assign(entries.begin(), entries.begin() + (max - keep));
      for (int k = 1; k <= keep; ++k)
        doc.WriteString(project, SlotKey(keep - k + 1), entries[static_cast<std::size_t>(max - k)]);
      head = keep;
    }
    doc.WriteInteger(project, "Max", keep);
    if (keep < head) head = 0;
    head = (head % keep) + 1;
    doc.WriteInteger(project, "Head", head);
    dropped.push_back(doc.ReadString(project, SlotKey(head)));
    doc.WriteString(project, SlotKey(head), path);
    for (int slot = 1; slot <= keep; ++slot) live.push_back(doc.ReadString(project, SlotKey(slot)));
  });

  // Only now that the ring is stored: a failed write must not have cost any archive.
  std::vector<std::string> candidates;
  for (const std::string& name : dropped)
    if (!name.empty() && !IsRingPlaceholder(name) && base::FileExists(name))
      candidates.push_back(name);
  if (candidates.empty()) return;
  HeldPaths held;
  held.Add(path);
  for (const std::string& name : live) held.Add(name);
  for (const std::string& name : candidates)
    if (!held.Holds(name)) base::DeleteFile(name);
}

void RenameRing(const DataFolder& folder, std::string_view oldName, std::string_view newName) {
  IniFile(folder.StoreNumberFile()).Edit([&](IniDocument& doc) {
    const int max = doc.ReadInteger(oldName, "Max", 2);
    const int head = doc.ReadInteger(oldName, "Head", 0);
    std::vector<std::pair<int, std::string>> slots;
    for (int slot = 1; slot <= std::min(max, kMaxKeepCount); ++slot) {
      std::string value = doc.ReadString(oldName, SlotKey(slot));
      if (!value.empty()) slots.emplace_back(slot, std::move(value));
    }
    // Erasing both first: a name differing only in case is the same section, and a stale ring
    // under the new name must not lend its slots to the moved one.
    doc.EraseSection(oldName);
    doc.EraseSection(newName);
    doc.WriteInteger(newName, "Max", max);
    doc.WriteInteger(newName, "Head", head);
    for (const auto& [slot, value] : slots) doc.WriteString(newName, SlotKey(slot), value);
  });
}

void EraseRing(const DataFolder& folder, std::string_view project) {
  IniFile(folder.StoreNumberFile()).EraseSection(project);
}

}  // namespace core
