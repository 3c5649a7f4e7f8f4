// Tests of the directory walk: order, masks, dot-folders, links, what it reports as skipped and
// deep trees, on trees built in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

#include "base/TDirSearch.h"

namespace base {
namespace {

namespace fs = std::filesystem;

using testsupport::TempDir;

void WriteFile(const fs::path& path, std::size_t size) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

struct Entry {
  std::string name;
  std::int64_t size;
};

// Skipped items by path, with their reasons.
using Reports = std::map<std::string, std::string>;

std::vector<Entry> Walk(const std::string& start, bool recurse, const std::string& mask,
                        Reports* reports = nullptr, bool returnLinks = false) {
  base::TDirSearch search(start, recurse, mask);
  search.ReturnLinks = returnLinks;
  if (reports)
    search.OnSkipped = [reports](const std::string& path, const std::string& reason) {
      EXPECT_TRUE(reports->emplace(path, reason).second) << "reported twice: " << path;
    };
  std::vector<Entry> result;
  for (;;) {
    std::int64_t size = -1;
    std::string name = search.NextFile(size);
    if (name.empty()) break;
    result.push_back({name, name.back() == '/' ? -1 : size});
  }
  return result;
}

// Names relative to root, in walk order.
std::vector<std::string> Relative(const std::vector<Entry>& entries, const std::string& root) {
  std::vector<std::string> names;
  for (const Entry& e : entries) {
    EXPECT_EQ(e.name.rfind(root + "/", 0), 0u) << e.name;
    names.push_back(e.name.substr(root.size() + 1));
  }
  return names;
}

std::set<std::string> AsSet(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

// root: a.txt(3) readme(5) .hidden(1) sub/{b.txt(2) deep/c.dat(4)} sub2/d.txt(6) .git/x.txt(7)
class DirSearchTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::path r = dir_.Path().string();
    WriteFile(r / "a.txt", 3);
    WriteFile(r / "readme", 5);
    WriteFile(r / ".hidden", 1);
    WriteFile(r / "sub" / "b.txt", 2);
    WriteFile(r / "sub" / "deep" / "c.dat", 4);
    WriteFile(r / "sub2" / "d.txt", 6);
    WriteFile(r / ".git" / "x.txt", 7);
  }
  std::string root() const { return dir_.Path().string(); }

 private:
  TempDir dir_;
};

TEST_F(DirSearchTreeTest, RecursiveWalkReturnsEachDirectoryBeforeItsWholeSubtree) {
  Reports reports;
  std::vector<Entry> entries = Walk(root(), true, "*.*", &reports);
  std::vector<std::string> names = Relative(entries, root());
  // A leading "." is a naming habit here, not an attribute: ".git" is entered like any folder.
  EXPECT_EQ(AsSet(names), (std::set<std::string>{"a.txt", "readme", ".hidden", "sub/", "sub/b.txt",
                                                 "sub/deep/", "sub/deep/c.dat", "sub2/",
                                                 "sub2/d.txt", ".git/", ".git/x.txt"}));
  EXPECT_EQ(names.size(), 11u) << "an entry was returned twice";
  EXPECT_EQ(reports, Reports{});

  // Every directory is followed directly by its complete subtree.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].back() != '/') continue;
    std::size_t end = i + 1;
    while (end < names.size() && names[end].rfind(names[i], 0) == 0) ++end;
    for (std::size_t j = end; j < names.size(); ++j)
      EXPECT_NE(names[j].rfind(names[i], 0), 0u) << names[j] << " came after leaving " << names[i];
  }

  std::map<std::string, std::int64_t> sizes;
  for (std::size_t i = 0; i < names.size(); ++i) sizes[names[i]] = entries[i].size;
  EXPECT_EQ(sizes["a.txt"], 3);
  EXPECT_EQ(sizes["readme"], 5);
  EXPECT_EQ(sizes[".hidden"], 1);
  EXPECT_EQ(sizes["sub/deep/c.dat"], 4);
  EXPECT_EQ(sizes["sub2/d.txt"], 6);
  EXPECT_EQ(sizes[".git/x.txt"], 7);
}

TEST_F(DirSearchTreeTest, MaskSelectsFilesAndRecursionAddsDirectories) {
  struct Case {
    std::string mask;
    bool recurse;
    std::set<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"*.*", false, {"a.txt", "readme", ".hidden"}},
      {"*", false, {"a.txt", "readme", ".hidden"}},
      {"*.", false, {"readme"}},
      {"*.txt", false, {"a.txt"}},
      // The name is matched with its appended ".", so a plain name needs the dot in the mask.
      {"README.", false, {"readme"}},
      {"README", false, {}},
      {"*.none", false, {}},
      // Directories are returned whatever the mask; files below them are still filtered.
      {"*.txt",
       true,
       {"a.txt", "sub/", "sub/b.txt", "sub/deep/", "sub2/", "sub2/d.txt", ".git/", ".git/x.txt"}},
      {"*.", true, {"readme", "sub/", "sub/deep/", "sub2/", ".git/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mask " + c.mask + (c.recurse ? " recursive" : ""));
    std::vector<std::string> names = Relative(Walk(root() + "/", c.recurse, c.mask), root());
    EXPECT_EQ(AsSet(names), c.expected);
    EXPECT_EQ(names.size(), c.expected.size());
  }
}

TEST_F(DirSearchTreeTest, WalkStaysOverOnceFinished) {
  base::TDirSearch search(root(), false, "*.*");
  std::int64_t size = 0;
  int count = 0;
  while (!search.NextFile(size).empty()) ++count;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(search.NextFile(size), "");
}

TEST(DirSearchTest, LinksToFilesAreFilesAndWhatIsLeftOutIsReported) {
  TempDir dir;
  const std::string root = dir.Path().string();
  fs::path r = root;
  WriteFile(r / "target.bin", 9);
  WriteFile(r / "real" / "inside.txt", 1);
  fs::create_symlink(r / "target.bin", r / "file.lnk");
  fs::create_directory_symlink(r / "real", r / "dirlink");
  fs::create_directory_symlink(r, r / "real" / "loop");  // would loop if followed
  fs::create_symlink(r / "missing", r / "broken.lnk");
  fs::create_symlink(r / "self.lnk", r / "self.lnk");  // resolves to itself
  ASSERT_EQ(mkfifo((r / "pipe").c_str(), 0600), 0);    // opening it to read would block

  const std::string folderLink = "symbolic link to a folder, not followed";
  const std::string broken = "broken symbolic link";
  const std::string fifo = "not a regular file (named pipe)";
  // With links returned, each link is an item of its own, sized by its target text.
  auto linkSize = [](const fs::path& target) {
    return static_cast<std::int64_t>(target.string().size());
  };
  const std::int64_t toFile = linkSize(r / "target.bin"), toFolder = linkSize(r / "real"),
                     toRoot = linkSize(r), toMissing = linkSize(r / "missing"),
                     toSelf = linkSize(r / "self.lnk");
  struct Case {
    bool recurse;
    std::string mask;
    std::map<std::string, std::int64_t> found;
    Reports reports;  // relative paths
    bool returnLinks = false;
  };
  const Case cases[] = {
      {true,
       "*.*",
       {{"target.bin", 9}, {"file.lnk", 9}, {"real/", -1}, {"real/inside.txt", 1}},
       {{"dirlink", folderLink},
        {"real/loop", folderLink},
        {"broken.lnk", broken},
        {"self.lnk", broken},
        {"pipe", fifo}}},
      // Without recursion no folder is entered, so a link to one loses nothing.
      {false,
       "*.*",
       {{"target.bin", 9}, {"file.lnk", 9}},
       {{"broken.lnk", broken}, {"self.lnk", broken}, {"pipe", fifo}}},
      // Links to folders count as folders, whatever the mask; other items only when it matches.
      {true,
       "*.bin",
       {{"target.bin", 9}, {"real/", -1}},
       {{"dirlink", folderLink}, {"real/loop", folderLink}}},
      // Links returned as links: none is followed (the loop is not walked) or reported.
      {true,
       "*.*",
       {{"target.bin", 9},
        {"file.lnk", toFile},
        {"dirlink", toFolder},
        {"real/", -1},
        {"real/inside.txt", 1},
        {"real/loop", toRoot},
        {"broken.lnk", toMissing},
        {"self.lnk", toSelf}},
       {{"pipe", fifo}},
       true},
      // A link is selected by the mask like a file, whatever it points to.
      {true,
       "*.lnk",
       {{"file.lnk", toFile}, {"broken.lnk", toMissing}, {"self.lnk", toSelf}, {"real/", -1}},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mask " + c.mask + (c.recurse ? " recursive" : "") +
                 (c.returnLinks ? " links returned" : ""));
    Reports reports;
    std::map<std::string, std::int64_t> found;
    for (const Entry& e : Walk(root, c.recurse, c.mask, &reports, c.returnLinks))
      found[e.name.substr(root.size() + 1)] = e.size;
    EXPECT_EQ(found, c.found);
    Reports relative;
    for (const auto& [path, reason] : reports) relative[path.substr(root.size() + 1)] = reason;
    EXPECT_EQ(relative, c.reports);
  }
}

TEST(DirSearchTest, MissingStartFolderEndsAtOnceAndIsReported) {
  TempDir dir;
  base::TDirSearch search(dir.Path().string() + "/absent", true, "*.*");
  Reports reports;
  search.OnSkipped = [&](const std::string& path, const std::string& reason) {
    reports[path] = reason;
  };
  std::int64_t size = 42;
  EXPECT_EQ(search.NextFile(size), "");
  EXPECT_EQ(search.NextFile(size), "");
  EXPECT_EQ(size, 42);
  EXPECT_EQ(reports, (Reports{{dir.Path().string() + "/absent/",
                               "folder cannot be opened: No such file or directory"}}));
}

// Lowers the limit of open descriptors for the scope, leaving room for exactly `spare` more.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int spare) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    std::set<int> open;
    for (const auto& e : fs::directory_iterator("/proc/self/fd"))
      open.insert(std::stoi(e.path().filename().string()));
    // The listing's own descriptor is closed by now.
    std::erase_if(open, [](int fd) { return fcntl(fd, F_GETFD) == -1; });
    // New descriptors take the lowest free numbers below the limit.
    int limit = 0, free = 0;
    while (free < spare) free += open.contains(limit++) ? 0 : 1;
    rlimit lower = saved_;
    lower.rlim_cur = static_cast<rlim_t>(limit);
    ok_ = setrlimit(RLIMIT_NOFILE, &lower) == 0;
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool Ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

// Each open level holds a descriptor: past the limit, a folder cannot be opened. It is reported,
// not returned, and the walk goes on with the rest of the tree.
TEST(DirSearchTest, AFolderThatCannotBeOpenedIsReportedAndNotReturned) {
  TempDir dir;
  const std::string root = dir.Path().string();
  constexpr int kDepth = 12;
  fs::path p = root;
  for (int i = 0; i < kDepth; ++i) {
    p /= "d" + std::to_string(i);
    WriteFile(p / "f.txt", 1);
  }
  WriteFile(fs::path(root) / "z-last.txt", 1);

  Reports reports;
  std::set<std::string> names;
  {
    DescriptorLimit limit(4);
    ASSERT_TRUE(limit.Ok());
    for (const Entry& e : Walk(root, true, "*.*", &reports))
      names.insert(e.name.substr(root.size() + 1));
  }
  ASSERT_EQ(reports.size(), 1u) << "the limit was never reached";
  const auto& [failed, reason] = *reports.begin();
  EXPECT_EQ(reason, "folder cannot be opened: Too many open files");
  // Every folder above the one that failed is returned with its file; nothing below it is.
  std::set<std::string> want = {"z-last.txt"};
  std::string rel;
  for (int i = 0; i < kDepth; ++i) {
    rel += "d" + std::to_string(i) + "/";
    if (root + "/" + rel == failed) break;
    want.insert(rel);
    want.insert(rel + "f.txt");
  }
  EXPECT_LT(want.size(), 2u * kDepth + 1);
  EXPECT_EQ(names, want);
}

// Without read permission a folder cannot be listed; without search permission its entries cannot
// be examined. Both are reported; root passes every permission check, so this needs another user.
TEST(DirSearchTest, FoldersWithoutPermissionAreReported) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir dir;
  const std::string root = dir.Path().string();
  fs::path r = root;
  WriteFile(r / "locked" / "secret.txt", 1);
  WriteFile(r / "listonly" / "hidden.txt", 1);
  WriteFile(r / "open.txt", 1);
  fs::permissions(r / "locked", fs::perms::none);
  fs::permissions(r / "listonly", fs::perms::owner_read);
  Reports reports;
  std::set<std::string> names;
  for (const Entry& e : Walk(root, true, "*.*", &reports))
    names.insert(e.name.substr(root.size() + 1));
  fs::permissions(r / "locked", fs::perms::owner_all);
  fs::permissions(r / "listonly", fs::perms::owner_all);
  EXPECT_EQ(names, (std::set<std::string>{"open.txt", "listonly/"}));
  EXPECT_EQ(reports,
            (Reports{{root + "/locked/", "folder cannot be opened: Permission denied"},
                     {root + "/listonly/hidden.txt", "cannot be examined: Permission denied"}}));
}

TEST(DirSearchTest, DeepTreeIsWalkedCompletely) {
  TempDir dir;
  constexpr int kDepth = 30;
  fs::path p = dir.Path().string();
  for (int i = 0; i < kDepth; ++i) {
    p /= "d" + std::to_string(i);
    WriteFile(p / "f.txt", static_cast<std::size_t>(i));
  }
  std::vector<Entry> entries = Walk(dir.Path().string(), true, "*.txt");
  EXPECT_EQ(entries.size(), 2u * kDepth);
  auto deepest = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& e) { return e.name == p.string() + "/f.txt"; });
  ASSERT_NE(deepest, entries.end());
  EXPECT_EQ(deepest->size, kDepth - 1);
}

TEST(SearchDataTest, EnumeratesEveryEntryOfOneLevelThenCloses) {
  TempDir dir;
  WriteFile(fs::path(dir.Path().string()) / "one", 1);
  WriteFile(fs::path(dir.Path().string()) / "sub" / "inner", 1);

  base::TSearchData level(dir.Path().string(), "*.x");
  EXPECT_EQ(level.Directory(), dir.Path().string() + "/");
  EXPECT_EQ(level.Mask(), "*.x");
  std::map<std::string, bool> seen;
  while (level.FindResult() == 0) {
    EXPECT_FALSE(level.Closed());
    seen[level.Name()] = level.IsDirectory();
    level.Advance();
  }
  EXPECT_EQ(seen, (std::map<std::string, bool>{
                      {".", true}, {"..", true}, {"one", false}, {"sub", true}}));
  EXPECT_TRUE(level.Exhausted());
  EXPECT_TRUE(level.Closed());
  level.Advance();  // no effect once exhausted
  EXPECT_TRUE(level.Exhausted());

  base::TSearchData missing(dir.Path().string() + "/absent", "*");
  EXPECT_EQ(missing.FindResult(), ENOENT);
}

}  // namespace
}  // namespace base
