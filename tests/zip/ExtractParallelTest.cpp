// Extraction on worker threads: whatever the number of threads, the same files (bytes, modes,
// times), the same events in the same order on the calling thread, the same counters and
// problems; and a run stopped from an event handler leaves no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <thread>

#include "TestArchive.h"
#include "TestSupport.h"
#include "zip/Exceptions.h"
#include "zip/TZipReader.h"

using namespace zip;
using testsupport::EntryPlan;
using testsupport::TestArchive;
namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kUnixMadeBy = (3 << 8) | 20;

// Text that compresses, different for every seed.
std::string Text(int seed, std::size_t size) {
  std::string s;
  while (s.size() < size)
    s += "line " + std::to_string(seed) + ":" + std::to_string(s.size() * 7919 % 104729) + "\n";
  s.resize(size);
  return s;
}

EntryPlan UnixFile(const std::string& name, std::string data, bool deflate, unsigned mode,
                   std::uint32_t dos) {
  EntryPlan p(name, std::move(data), deflate);
  p.madeBy = kUnixMadeBy;
  p.attributes = (0100000u | mode) << 16;
  p.dos = dos;
  return p;
}

// Many small entries in folders, mid-size ones, a stored one, an encrypted one, one too large
// to be held whole, damaged ones, one leading outside the destination, a name that comes twice,
// a file where a folder is wanted, and one that exists in the destination already.
std::string MixedArchive() {
  TestArchive a;
  std::uint32_t dos = 0x5A8B6C2A;
  for (int i = 0; i < 240; ++i) {
    const std::string dir = "d" + std::to_string(i / 40) + "/";
    if (i % 40 == 0) a.Add({dir, ""});
    a.Add(UnixFile(dir + "f" + std::to_string(i) + ".txt", Text(i, 10 + i * 37 % 5000), i % 5 != 0,
                   i % 3 ? 0644 : 0755, dos + static_cast<std::uint32_t>(i)));
  }
  // Refused and skipped entries right after many queued ones: their events must wait for them.
  a.Add({"../escape.txt", "outside"});
  a.Add({"exists.txt", "from the archive"});
  a.Add({"mid/", ""});
  a.Add(UnixFile("mid/a.bin", Text(1000, 300000), true, 0600, dos));
  a.Add(UnixFile("mid/b.bin", Text(1001, 3 << 20), true, 0640, dos + 2));
  a.Add({"stored.txt", Text(1002, 70000)});
  a.Add({"secret.txt", Text(1003, 5000), true, "pw"});
  a.Add(UnixFile("large.txt", Text(1004, 9 << 20), true, 0644, dos + 4));
  a.Add({"twice.txt", "first"});
  a.Add({"clash", "a file"});
  a.Add({"clash/inner.txt", "under a file"});
  a.Add({"twice.txt", "second"});
  a.Add({"after.txt", Text(1005, 4000), true});
  // Damage: a flipped byte in deflated data, a stored entry whose CRC is wrong, and deflated
  // entries whose declared sizes are too large and too small.
  a.Add({"flipped.txt", Text(1006, 20000), true});
  a.Add({"badcrc.txt", "stored, CRC wrong"});
  a.Add({"long.txt", Text(1008, 3000), true});
  // Slow to find wrong (decoded in full twice), so still queued when the next one is reached.
  a.Add({"short.txt", Text(1007, 3 << 20), true});
  // A problem found on the streaming path, after those found on workers.
  a.Add({"other-secret.txt", "another password", false, "pw2"});
  a.Add({"last.txt", "the end"});
  std::string zip = a.Finish();
  // The name is unique: its first place is in the local header (30 bytes of fixed fields before
  // it), its second in the central one (46 bytes). A field of the central header sits 2 bytes
  // further from the start than in the local one.
  auto patch = [&](const std::string& name, std::size_t centralField, std::uint32_t value) {
    const std::size_t local = zip.find(name) - 30, central = zip.find(name, local + 31) - 46;
    for (std::size_t p : {local + centralField - 2, central + centralField})
      for (int k = 0; k < 4; ++k) zip[p + k] = static_cast<char>(value >> (8 * k));
  };
  patch("badcrc.txt", 16, 0x12345678);
  patch("short.txt", 24, (3 << 20) + 500);
  patch("long.txt", 24, 2500);
  const std::size_t flipped = zip.find("flipped.txt");
  const auto extraLength = static_cast<std::uint8_t>(zip[flipped - 2]) |
                           static_cast<std::uint8_t>(zip[flipped - 1]) << 8;
  zip[flipped + 11 + extraLength + 100] ^= 0x40;
  return zip;
}

struct FileState {
  std::string content;
  unsigned mode;
  std::int64_t mtime;
  bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> Tree(const fs::path& root) {
  std::map<std::string, FileState> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    const std::string rel = fs::relative(e.path(), root).generic_string();
    tree[rel] = {e.is_regular_file() ? testsupport::ReadFile(e.path().string()) : "",
                 static_cast<unsigned>(st.st_mode), static_cast<std::int64_t>(st.st_mtime)};
  }
  return tree;
}

// What one run did, as its caller sees it.
struct Outcome {
  int result = 0;
  std::vector<std::string> events;
  std::vector<TEntryProblem> problems;
  TUnZipCounts counts;
  std::map<std::string, FileState> tree;
  bool eventsOnCallingThread = true;
};

Outcome Extract(const std::string& archive, int threads, TUZOverwriteMode mode) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "a.zip", archive);
  testsupport::WriteFile(tmp / "out/exists.txt", "already here");
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, (tmp / "out/exists.txt").c_str(), old, 0);
  Outcome o;
  TZipReader r;
  r.SetZipName(tmp / "a.zip");
  r.SetDestDir(tmp / "out");
  r.DoAll = true;
  r.RecreateDirs = true;
  r.OverwriteMode = mode;
  r.Password = "pw";
  r.Threads = threads;
  const auto caller = std::this_thread::get_id();
  auto log = [&](std::string text) {
    o.eventsOnCallingThread = o.eventsOnCallingThread && std::this_thread::get_id() == caller;
    const std::string root = tmp / "out/";
    for (std::size_t at; (at = text.find(root)) != std::string::npos;) text.erase(at, root.size());
    o.events.push_back(std::move(text));
  };
  r.OnStartUnZipInfo = [&](TZipReader&, int n, std::int64_t total, bool&) {
    log("info " + std::to_string(n) + " " + std::to_string(total));
  };
  r.OnEndUnZip = [&](TZipReader&, int i, const std::string& name) {
    log("end " + std::to_string(i) + " " + name);
  };
  r.OnSkippingFile = [&](TZipReader&, TSkipReason why, const std::string& name, int i, bool&) {
    log("skip " + std::to_string(static_cast<int>(why)) + " " + std::to_string(i) + " " + name);
  };
  r.OnBadCRC = [&](TZipReader&, std::uint32_t calc, std::uint32_t stored, int i) {
    log("crc " + std::to_string(i) + " " + std::to_string(calc) + " " + std::to_string(stored));
  };
  r.OnFilePercentDone = [&](TZipReader&, int p) { log("file " + std::to_string(p)); };
  r.OnTotalPercentDone = [&](TZipReader&, int p) { log("total " + std::to_string(p)); };
  r.OnUnZipComplete = [&](TZipReader&, int n) { log("complete " + std::to_string(n)); };
  o.result = r.UnZip();
  o.problems = r.EntryProblems();
  o.counts = r.UnZipCounts();
  o.tree = Tree(tmp.Path() / "out");
  return o;
}

std::string ProblemsText(const std::vector<TEntryProblem>& problems) {
  std::string text;
  for (const auto& p : problems)
    text += std::to_string(p.index) + " " + p.name + ": " + p.reason + "\n";
  return text;
}

}  // namespace

TEST(ExtractParallel, ThreadsChangeNothingTheCallerSees) {
  const std::string archive = MixedArchive();
  for (TUZOverwriteMode mode : {TUZOverwriteMode::Always, TUZOverwriteMode::Never}) {
    SCOPED_TRACE(mode == TUZOverwriteMode::Always ? "Always" : "Never");
    const Outcome one = Extract(archive, 1, mode);
    const Outcome four = Extract(archive, 4, mode);
    EXPECT_TRUE(four.eventsOnCallingThread);
    EXPECT_EQ(four.result, one.result);
    EXPECT_EQ(four.events, one.events);
    EXPECT_EQ(ProblemsText(four.problems), ProblemsText(one.problems));
    EXPECT_EQ(four.counts.selected, one.counts.selected);
    EXPECT_EQ(four.counts.extracted, one.counts.extracted);
    EXPECT_EQ(four.counts.skipped, one.counts.skipped);
    EXPECT_EQ(four.counts.failed, one.counts.failed);
    EXPECT_TRUE(four.tree == one.tree);

    // The run itself went as it should: every damaged entry failed with its reason, the rest
    // came out whole.
    const std::string problems = ProblemsText(one.problems);
    for (const char* expected :
         {"flipped.txt", "badcrc.txt: CRC error\n",
          "long.txt: size differs: declared 2500 bytes, decoded more\n",
          "short.txt: size differs: declared 3146228 bytes, decoded 3145728\n",
          "other-secret.txt: wrong password\n"})
      EXPECT_NE(problems.find(expected), std::string::npos) << expected;
    EXPECT_EQ(one.tree.at("mid/b.bin").content, Text(1001, 3 << 20));
    EXPECT_EQ(one.tree.at("large.txt").content, Text(1004, 9 << 20));
    EXPECT_EQ(one.tree.at("secret.txt").content, Text(1003, 5000));
    EXPECT_EQ(one.tree.at("d1/f45.txt").mode & 07777, 0755u);
    EXPECT_EQ(one.tree.at("twice.txt").content,
              mode == TUZOverwriteMode::Always ? "second" : "first");
    EXPECT_EQ(one.tree.at("exists.txt").content,
              mode == TUZOverwriteMode::Always ? "from the archive" : "already here");
    EXPECT_TRUE(S_ISREG(one.tree.at("clash").mode));
    EXPECT_EQ(one.tree.count("d5/f239.txt"), 1u);
    EXPECT_EQ(one.tree.count("last.txt"), 1u);
  }
}

TEST(ExtractParallel, StopFromAnEventLeavesNoTemporaryFile) {
  TestArchive a;
  for (int i = 0; i < 400; ++i) a.Add({"f" + std::to_string(i) + ".txt", Text(i, 20000), true});
  const std::string archive = a.Finish();
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    testsupport::TempDir tmp;
    testsupport::WriteFile(tmp / "a.zip", archive);
    TZipReader r;
    r.SetZipName(tmp / "a.zip");
    r.SetDestDir(tmp / "out");
    r.DoAll = true;
    r.Threads = threads;
    int ended = 0;
    r.OnEndUnZip = [&](TZipReader&, int, const std::string&) {
      if (++ended == 50) throw EAbort();
    };
    EXPECT_THROW(r.UnZip(), EAbort);
    // Exactly the entries taken back are there; the one whose event stopped the run is in
    // place but not counted.
    EXPECT_EQ(r.UnZipCounts().extracted, 49);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp.Path() / "out"))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names.size(), 50u);
    for (const std::string& n : names) EXPECT_NE(n.rfind("OVZ", 0), 0u) << n;
  }
}

TEST(ExtractParallel, TestingFindsTheSameProblemsInEntryOrder) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "a.zip", MixedArchive());
  std::string found[2];
  for (int threads : {1, 4}) {
    TZipReader r;
    r.SetZipName(tmp / "a.zip");
    r.Password = "pw";
    r.Threads = threads;
    std::vector<TEntryProblem> problems;
    EXPECT_EQ(r.TestEntries(problems), 265);  // folder entries included, as extraction counts
    found[threads == 4] = ProblemsText(problems);
  }
  EXPECT_EQ(found[1], found[0]);
  // The password opens secret.txt: the entry it does not open is not "wrong password".
  EXPECT_NE(found[0].find("decoded 3145728\n263 other-secret.txt: encryption header damaged (or "
                          "encrypted with another password)\n"),
            std::string::npos);
}
