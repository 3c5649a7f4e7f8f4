// Extraction: selection, events, destination folders, overwrite modes, passwords, CRC failures,
// dates and attributes, and the guarantees that nothing lands outside the destination and that a
// failed entry never destroys an existing file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "TestArchive.h"
#include "TestSupport.h"
#include "base/FileUtils.h"
#include "zip/Exceptions.h"
#include "zip/Prompts.h"
#include "zip/TZipReader.h"

using namespace zip;
using testsupport::EntryPlan;
using testsupport::ReadFile;
using testsupport::TestArchive;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// A reader on an archive written to a temp folder, extracting into <tmp>/out, recording events.
struct Fixture {
  // Owns the temporary folder; it holds a.zip and the out folder that every Out path points into.
  testsupport::TempDir tmp;
  TZipReader reader;
  // Each event is a short text ("info N TOTAL", "skip REASON NAME", "end NAME", "crc INDEX" or
  // "complete N"), so a test can compare the whole sequence with one vector; names pass through
  // Rel first.
  std::vector<std::string> events;
  // Every value passed to OnTotalPercentDone, in order, so a test can check the last one and the
  // bounds of all of them.
  std::vector<int> totals;

  explicit Fixture(const std::string& archive) {
    WriteFile(tmp / "a.zip", archive);
    reader.SetZipName(tmp / "a.zip");
    reader.SetDestDir(tmp / "out");
    // n and total are the count and byte total of the file entries to extract; in the first test
    // this is "info 3 100008", for 8 + 100000 + 0 bytes, with the folder entry left out.
    reader.OnStartUnZipInfo = [this](TZipReader&, int n, std::int64_t total, bool&) {
      events.push_back("info " + std::to_string(n) + " " + std::to_string(total));
    };
    reader.OnSkippingFile = [this](TZipReader& r, TSkipReason why, const std::string& name, int,
                                   bool&) {
      // The reason is recorded as its integer value; the tests below expect 0 for a wrong
      // password, 1 for an existing file kept by the overwrite mode and 3 for a name that would
      // land outside the destination.
      events.push_back("skip " + std::to_string(static_cast<int>(why)) + " " + Rel(name));
      (void)r;
    };
    reader.OnEndUnZip = [this](TZipReader&, int, const std::string& name) {
      events.push_back("end " + Rel(name));
    };
    // Only the entry index is recorded and both CRC values are dropped; UnsupportedMethodsAreNamed
    // expects this event for each entry whose method cannot be decoded, too.
    reader.OnBadCRC = [this](TZipReader&, std::uint32_t, std::uint32_t, int i) {
      events.push_back("crc " + std::to_string(i));
    };
    reader.OnUnZipComplete = [this](TZipReader&, int n) {
      events.push_back("complete " + std::to_string(n));
    };
    reader.OnTotalPercentDone = [this](TZipReader&, int p) { totals.push_back(p); };
  }
  // Builds the path of a file under the destination from a name relative to it.
  std::string Out(const std::string& rel) { return tmp / ("out/" + rel); }
  // Strips the "<tmp>/out/" prefix when the name starts with it; any other name, such as one
  // outside the destination, is kept whole.
  std::string Rel(const std::string& path) {
    std::string root = tmp / "out/";
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
  }
};

// Four entries: a folder entry, two files under it and an empty file at the top; the file data
// totals 8 + 100000 + 0 = 100008 bytes.
std::string Mixed() {
  TestArchive a;
  a.Add({"docs/", ""});
  a.Add({"docs/readme.txt", "read me\n"});
  a.Add({"docs/big.txt", std::string(100000, 'z'), true});
  a.Add({"empty.txt", ""});
  return a.Finish();
}

}  // namespace

TEST(Extract, AllEntriesWithFoldersEventsAndProgress) {
  Fixture f(Mixed());
  f.reader.DoAll = true;
  f.reader.RecreateDirs = true;
  // A pattern that matches nothing shows that DoAll takes every entry regardless, and the run
  // empties the list afterwards, as checked below.
  f.reader.FilesList = {"*.nothing"};
  EXPECT_EQ(f.reader.UnZip(), 4);  // the directory entry counts too
  EXPECT_EQ(f.events,
            (std::vector<std::string>{"info 3 100008", "end docs/readme.txt", "end docs/big.txt",
                                      "end empty.txt", "complete 4"}));
  EXPECT_EQ(ReadFile(f.Out("docs/big.txt")), std::string(100000, 'z'));
  EXPECT_TRUE(fs::exists(f.Out("empty.txt")));
  EXPECT_TRUE(f.reader.FilesList.empty());
  ASSERT_FALSE(f.totals.empty());
  // Progress ends at exactly 100 and no reported value passes it.
  EXPECT_EQ(f.totals.back(), 100);
  for (int p : f.totals) EXPECT_LE(p, 100);
  // The entry's date becomes the file's last-write time.
  EXPECT_EQ(base::FileDateTime(f.Out("docs/readme.txt")),
            *base::DateTime::FromParts(2025, 4, 11, 13, 33, 20));
}

TEST(Extract, SelectionByPatternAndFlatFolders) {
  Fixture f(Mixed());
  f.reader.FilesList = {"DOCS/*.TXT"};
  EXPECT_EQ(f.reader.UnZip(), 2);
  EXPECT_TRUE(fs::exists(f.Out("readme.txt")));  // RecreateDirs off: flat
  EXPECT_TRUE(fs::exists(f.Out("big.txt")));
  EXPECT_FALSE(fs::exists(f.Out("empty.txt")));
  EXPECT_TRUE(f.reader.FilesList.empty());

  // Only directory entries, RecreateDirs off: nothing selected.
  Fixture dirs(TestArchive().Add({"d/", ""}).Add({"e/", ""}).Finish());
  // Folder entries are dropped when folders are not recreated, so the info event reports 0 entries
  // and 0 bytes.
  dirs.reader.DoAll = true;
  EXPECT_EQ(dirs.reader.UnZip(), 0);
  EXPECT_EQ(dirs.events, (std::vector<std::string>{"info 0 0", "complete 0"}));
}

TEST(Extract, DestinationFolderRules) {
  struct Case {
    const char* stored;
    const char* root;
    const char* expected;  // relative to out/
  };
  // A drive letter or leading slash is stripped, then a root folder that matches regardless of
  // case, with or without a trailing slash; a name outside the root keeps its full path, so
  // "other/f.txt" with root "data" lands at out/other/f.txt.
  const Case cases[] = {
      {"C:/data/f.txt", "", "data/f.txt"},    {"/data/f.txt", "", "data/f.txt"},
      {"data/f.txt", "data", "f.txt"},        {"DATA/sub/f.txt", "data/", "sub/f.txt"},
      {"other/f.txt", "data", "other/f.txt"},
  };
  for (const auto& c : cases) {
    Fixture f(TestArchive().Add({c.stored, "x"}).Finish());
    f.reader.DoAll = true;
    f.reader.RecreateDirs = true;
    f.reader.SetRootDir(c.root);
    EXPECT_EQ(f.reader.UnZip(), 1) << c.stored;
    EXPECT_TRUE(fs::exists(f.Out(c.expected))) << c.stored << " -> " << c.expected;
  }
}

TEST(Extract, NothingLandsOutsideTheDestination) {
  // Five hostile entries: two climb out with "..", three go through link, which is made below as a
  // symlink to a folder outside out; only ok.txt is harmless.
  Fixture f(TestArchive()
                .Add({"../escape.txt", "evil"})
                .Add({"a/../../escape2.txt", "evil"})
                .Add({"link/inside.txt", "evil"})
                .Add({"link/newdir/"})
                .Add({"link/sub/deep.txt", "evil"})
                .Add({"ok.txt", "fine"})
                .Finish());
  fs::create_directories(f.tmp / "out");
  fs::create_directories(f.tmp / "elsewhere");
  // The link is in place before extraction, so the reader meets it while resolving the entry
  // paths.
  fs::create_directory_symlink(f.tmp / "elsewhere", f.Out("link"));
  f.reader.DoAll = true;
  f.reader.RecreateDirs = true;
  // Only ok.txt is written; each of the five others produces one skip event with reason 3, counted
  // below.
  EXPECT_EQ(f.reader.UnZip(), 1);
  EXPECT_FALSE(fs::exists(f.tmp / "escape.txt"));
  EXPECT_FALSE(fs::exists(f.tmp / "escape2.txt"));
  EXPECT_FALSE(fs::exists(f.tmp / "elsewhere/inside.txt"));
  // Not even a folder is made through the link.
  EXPECT_TRUE(fs::is_empty(f.tmp / "elsewhere"));
  EXPECT_TRUE(fs::exists(f.Out("ok.txt")));
  EXPECT_EQ(std::count_if(f.events.begin(), f.events.end(),
                          [](const std::string& e) { return e.rfind("skip 3 ", 0) == 0; }),
            5);
}

// A destination given with "." and ".." components, relative or absolute, is the folder it
// names: every entry lands there, and ".." in a stored name is still refused.
TEST(Extract, DestinationWithDotsIsTheFolderItNames) {
  testsupport::TempDir tmp;
  // One good entry and one that climbs out with "..", used for every destination below.
  WriteFile(tmp / "a.zip", TestArchive().Add({"a/f.txt", "f"}).Add({"../up.txt", "evil"}).Finish());
  fs::create_directories(tmp / "x");
  // As the system takes it, ".." after a link leaves the folder the link points to.
  fs::create_directories(tmp / "deep/inner");
  // link points into deep/inner, so "link/.." resolves to deep and not to tmp, which is why case
  // out5 lands in deep.
  fs::create_directory_symlink(tmp / "deep/inner", tmp / "link");
  const struct {
    // dest is the destination as given; lands is the folder the system resolves it to.
    std::string dest, lands;
  } cases[] = {
      {tmp / "link/../out5", tmp / "deep/out5"},
      {tmp / "x/../out1", tmp / "out1"},
      {tmp / "./x/../x", tmp / "x"},
      {tmp / "new/../out2", tmp / "out2"},
      {"x/../out3", tmp / "out3"},
      {"../" + fs::path(tmp.Path()).filename().string() + "/./out4", tmp / "out4"},
  };
  const fs::path back = fs::current_path();
  // The working directory is process-wide; it is set back after the loop so that later tests see
  // the original.
  fs::current_path(tmp.Path());
  for (const auto& c : cases) {
    TZipReader r;
    r.SetZipName(tmp / "a.zip");
    r.SetDestDir(c.dest);
    r.DoAll = r.RecreateDirs = true;
    EXPECT_EQ(r.UnZip(), 1) << c.dest;
    EXPECT_EQ(ReadFile(c.lands + "/a/f.txt"), "f") << c.dest;
    // Every destination still refuses "../up.txt" as the single entry problem.
    ASSERT_EQ(r.EntryProblems().size(), 1u) << c.dest;
    EXPECT_EQ(r.EntryProblems()[0].name, "../up.txt");
  }
  fs::current_path(back);
  EXPECT_FALSE(fs::exists(tmp / "up.txt"));
}

// An entry whose name is empty or holds a NUL byte is refused by name, never written under what
// is left of its name; testing names it the same way.
TEST(Extract, NamesNoFileCanHaveAreRefused) {
  // The NUL name is built with an explicit length so the byte stays inside the std::string;
  // without the 7 the string would stop at "a".
  Fixture f(TestArchive()
                .Add({"", "no name"})
                .Add({std::string("a\0b.txt", 7), "cut"})
                .Add({"ok.txt", "fine"})
                .Finish());
  f.reader.DoAll = f.reader.RecreateDirs = true;
  // Only ok.txt is written; the two others count as failures, not skips, recorded in archive order
  // with their reasons.
  EXPECT_EQ(f.reader.UnZip(), 1);
  std::vector<std::string> failed;
  for (const TEntryProblem& p : f.reader.EntryProblems()) failed.push_back(p.reason);
  const std::vector<std::string> expected = {"empty name", "name holds a NUL byte"};
  EXPECT_EQ(failed, expected);
  EXPECT_EQ(f.reader.UnZipCounts().failed, 2);
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(f.tmp / "out"))
    written.push_back(e.path().filename());
  EXPECT_EQ(written, std::vector<std::string>{"ok.txt"});

  std::vector<TEntryProblem> problems;
  // TestEntries returns 3 here while reporting the same two problems, in the same order, as UnZip.
  EXPECT_EQ(f.reader.TestEntries(problems), 3);
  failed.clear();
  for (const TEntryProblem& p : problems) failed.push_back(p.reason);
  EXPECT_EQ(failed, expected);
}

TEST(Extract, OverwriteModes) {
  struct Case {
    TUZOverwriteMode mode;
    // Negative means the existing file is older than the entry, positive means newer; ifNewer with
    // -10 replaces because the entry is 10 seconds newer, and equal dates replace under neither
    // ifNewer nor ifOlder.
    int fileAgeSeconds;  // the existing file's date relative to the entry's
    bool replaced;
  };
  const Case cases[] = {
      {TUZOverwriteMode::Always, 0, true},    {TUZOverwriteMode::Never, 0, false},
      {TUZOverwriteMode::ifNewer, 0, false},  {TUZOverwriteMode::ifNewer, -10, true},
      {TUZOverwriteMode::ifNewer, 10, false}, {TUZOverwriteMode::ifOlder, 0, false},
      {TUZOverwriteMode::ifOlder, 10, true},  {TUZOverwriteMode::ifOlder, -10, false},
  };
  base::DateTime entryDate = *base::DateTime::FromParts(2025, 4, 11, 13, 33, 20);
  for (const auto& c : cases) {
    Fixture f(TestArchive().Add({"f.txt", "new"}).Finish());
    WriteFile(f.Out("f.txt"), "old");
    // entryDate is the date the first test reads back from an extracted entry, so each offset is
    // measured from the entry's own date.
    time_t t = entryDate.AddSeconds(c.fileAgeSeconds).ToTimeT();
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    utimensat(AT_FDCWD, f.Out("f.txt").c_str(), ts, 0);
    f.reader.DoAll = true;
    f.reader.OverwriteMode = c.mode;
    f.reader.UnZip();
    EXPECT_EQ(ReadFile(f.Out("f.txt")), c.replaced ? "new" : "old")
        << static_cast<int>(c.mode) << " " << c.fileAgeSeconds;
    if (!c.replaced) {
      // events[0] is the info event, so the entry's fate is the second event; a kept file reports
      // skip reason 1.
      EXPECT_EQ(f.events[1], "skip 1 f.txt");
    }
  }
  // Prompt: the handler decides; without one, the message box does.
  Fixture p(TestArchive().Add({"f.txt", "new"}).Add({"g.txt", "new"}).Finish());
  WriteFile(p.Out("f.txt"), "old");
  WriteFile(p.Out("g.txt"), "old");
  p.reader.DoAll = true;
  std::vector<std::string> asked;
  // Answers Yes to the first question and No to every later one, so f.txt is replaced and g.txt
  // kept.
  p.reader.Prompts.messageBox = [&](const std::string& text, const std::string& caption, MsgKind,
                                    MsgButtons) {
    asked.push_back(caption + ": " + text);
    return asked.size() == 1 ? MsgResult::Yes : MsgResult::No;
  };
  p.reader.UnZip();
  EXPECT_EQ(asked, (std::vector<std::string>{"File Exists Alert: Replace existing file f.txt?",
                                             "File Exists Alert: Replace existing file g.txt?"}));
  EXPECT_EQ(ReadFile(p.Out("f.txt")), "new");
  EXPECT_EQ(ReadFile(p.Out("g.txt")), "old");
}

TEST(Extract, PasswordsAndRetries) {
  std::string archive = TestArchive()
                            .Add({"s.txt", "secret data", true, "right"})
                            .Add({"plain.txt", "plain"})
                            .Finish();
  {
    Fixture f(archive);
    f.reader.DoAll = true;
    f.reader.Password = "wrong";
    // Without OnBadPassword a wrong password skips the encrypted entry with reason 0, and
    // extraction carries on with plain.txt.
    EXPECT_EQ(f.reader.UnZip(), 1);
    EXPECT_FALSE(fs::exists(f.Out("s.txt")));
    EXPECT_EQ(f.events[1], "skip 0 s.txt");
  }
  {
    Fixture f(archive);
    f.reader.DoAll = true;
    f.reader.Password = "wrong";
    int asked = 0;
    // The handler gets the password by reference; setting it retries the entry once, and the new
    // value stays in Password afterwards.
    f.reader.OnBadPassword = [&](TZipReader&, int, std::string& pw) {
      ++asked;
      pw = "right";
    };
    EXPECT_EQ(f.reader.UnZip(), 2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.reader.Password, "right");
    EXPECT_EQ(ReadFile(f.Out("s.txt")), "secret data");
  }
}

TEST(Extract, DamagedDataNeverReplacesAnExistingFile) {
  TestArchive a;
  a.Add({"f.txt", "fresh content"});
  std::string bytes = a.Finish();
  // The ZIP local header is 30 bytes and the name "f.txt" is 5, so offset 37 is the third byte of
  // the entry's data; flipping it with 0x55 leaves the headers intact but breaks the CRC.
  bytes[30 + 5 + 2] ^= 0x55;  // corrupt a data byte
  Fixture f(bytes);
  WriteFile(f.Out("f.txt"), "precious");
  f.reader.DoAll = true;
  // Always would replace the file if the entry were good, so a kept "precious" shows the damaged
  // data never reaches it.
  f.reader.OverwriteMode = TUZOverwriteMode::Always;
  EXPECT_EQ(f.reader.UnZip(), 0);
  EXPECT_EQ(f.events[1], "crc 0");
  EXPECT_EQ(ReadFile(f.Out("f.txt")), "precious");
  // No temporary file is left behind.
  int files = 0;
  // Only regular files are counted; any leftover beside f.txt would raise the count above 1.
  for (auto& e : fs::directory_iterator(f.tmp / "out")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(Extract, UnknownMethodAndTruncatedData) {
  std::vector<std::string> shown;
  // A message box that records "caption: text" and answers OK; the second member is left empty.
  const TPrompts recording{
      [&](const std::string& text, const std::string& caption, MsgKind, MsgButtons) {
        shown.push_back(caption + ": " + text);
        return MsgResult::OK;
      },
      {}};
  EntryPlan odd{"odd.bin", "data"};
  // 99 is no method the reader decodes, so the entry fails with a message box instead of being
  // written.
  odd.method = 99;
  Fixture f(TestArchive().Add(odd).Finish());
  f.reader.Prompts = recording;
  f.reader.DoAll = true;
  EXPECT_EQ(f.reader.UnZip(), 0);
  EXPECT_EQ(shown, std::vector<std::string>{"Zip Error: Unknown Compression Method"});
  EXPECT_FALSE(fs::exists(f.Out("odd.bin")));

  // Data that ends before the entry's compressed size: the run ends with an error, and the
  // completion event still reports the count.
  TestArchive t;
  t.Add({"cut.txt", std::string(5000, 'c')});
  std::string bytes = t.Finish();
  // The 30-byte local header plus the 7-byte name "cut.txt" gives the offset where the 5000 data
  // bytes begin.
  std::size_t dataStart = 30 + 7;
  // Keeps the first 100 data bytes and drops the other 4900, so the central directory now follows
  // right after them.
  std::string cut = bytes.substr(0, dataStart + 100) + bytes.substr(dataStart + 5000);
  std::uint32_t cdOffset = static_cast<std::uint32_t>(dataStart + 100);
  for (int k = 0; k < 4; ++k)
    cut[cut.size() - 22 + 16 + k] = static_cast<char>((cdOffset >> (8 * k)) & 0xFF);
  Fixture g(cut);
  g.reader.DoAll = true;
  EXPECT_THROW(g.reader.UnZip(), EFatalUnzipError);
  EXPECT_EQ(g.events.back(), "complete 0");
  EXPECT_FALSE(fs::exists(g.Out("cut.txt")));
}

TEST(Extract, AttributesFromTheEntry) {
  TestArchive a;
  a.Add({"ro.txt", "read only"});
  std::string bytes = a.Finish();
  // Mark the entry read-only (DOS attribute 0x01) in its central header.
  std::size_t cd = bytes.find("PK\x01\x02");
  // Offset 38 of a central header is the external attributes field; 0x21 sets the DOS read-only
  // bit 0x01 along with the archive bit 0x20.
  bytes[cd + 38] = 0x21;
  Fixture f(bytes);
  f.reader.DoAll = true;
  EXPECT_EQ(f.reader.UnZip(), 1);
  struct stat st {};
  ASSERT_EQ(stat(f.Out("ro.txt").c_str(), &st), 0);
  // No write bit is left for owner, group or others.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // Replacing it needs ReplaceReadOnly (unless running with privileges that ignore modes).
  f.reader.SetZipName(f.tmp / "a.zip");
  f.reader.DoAll = true;
  f.reader.OverwriteMode = TUZOverwriteMode::Always;
  // A root process can write a read-only file anyway, so the refusal is checked only for other
  // users.
  if (geteuid() != 0) {
    EXPECT_EQ(f.reader.UnZip(), 0);
  }
  f.reader.DoAll = true;
  f.reader.ReplaceReadOnly = true;
  EXPECT_EQ(f.reader.UnZip(), 1);
}

namespace {
// "name: reason" of each problem.
std::vector<std::string> Texts(const std::vector<TEntryProblem>& problems) {
  std::vector<std::string> texts;
  for (const auto& p : problems) texts.push_back(p.name + ": " + p.reason);
  return texts;
}

// Lists every regular file under folder, recursively, as sorted paths relative to it, so the order
// of a directory listing never matters; a missing folder gives an empty list.
std::vector<std::string> RegularFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

// A damaged archive gives back every entry that is whole; each entry that is not is named with
// why, alike by TestEntries and UnZip, and never as a wrong password. A run's counts add up.
TEST(Extract, DamagedArchivesGiveBackWhatIsWhole) {
  struct Case {
    const char* file;
    std::vector<std::string> written;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"truncated-last-entry.zip", {"a.txt", "b.txt"}, {}},
      {"central-header-broken.zip", {"a.txt", "b.txt", "c.bin"}, {}},
      {"local-header-missing.zip", {"a.txt", "c.bin"}, {"b.txt: local header not found"}},
      {"size-mismatch.zip",
       {"ok.txt"},
       {"short.txt: size differs: declared 108 bytes, decoded 88",
        "long.txt: size differs: declared 88 bytes, decoded more"}},
  };
  for (const Case& c : cases) {
    Fixture f(ReadFile(std::string(OVARUZ_TEST_DATA) + "/" + c.file));
    f.reader.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
    int askedForPassword = 0;
    // Counts any password request; none of the damaged archives may trigger one.
    f.reader.OnBadPassword = [&](TZipReader&, int, std::string&) { ++askedForPassword; };
    std::vector<TEntryProblem> tested;
    f.reader.TestEntries(tested);
    EXPECT_EQ(Texts(tested), c.problems) << c.file;

    f.reader.DoAll = true;
    const int extracted = f.reader.UnZip();
    EXPECT_EQ(Texts(f.reader.EntryProblems()), c.problems) << c.file;
    EXPECT_EQ(RegularFilesIn(f.tmp / "out"), c.written) << c.file;
    const TUnZipCounts& n = f.reader.UnZipCounts();
    EXPECT_EQ(n.extracted, extracted) << c.file;
    EXPECT_EQ(n.extracted, static_cast<int>(c.written.size())) << c.file;
    EXPECT_EQ(n.failed, static_cast<int>(c.problems.size())) << c.file;
    // Every selected entry ends as either extracted or failed; none of these runs skips an entry.
    EXPECT_EQ(n.selected, n.extracted + n.failed) << c.file;
    EXPECT_EQ(askedForPassword, 0) << c.file;
  }
  // Whole entries still decode to their bytes.
  Fixture f(ReadFile(std::string(OVARUZ_TEST_DATA) + "/truncated-last-entry.zip"));
  f.reader.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
  f.reader.DoAll = true;
  f.reader.UnZip();
  std::string alpha;
  // a.txt in that archive holds eight copies of "alpha line\n".
  for (int i = 0; i < 8; ++i) alpha += "alpha line\n";
  EXPECT_EQ(ReadFile(f.Out("a.txt")), alpha);
}

// Methods without a decoder are named by number and name, encrypted or not; the message box of
// an unknown method stays for unencrypted entries only. Encrypted ones never ask for a password.
TEST(Extract, UnsupportedMethodsAreNamed) {
  struct Case {
    std::uint16_t method;
    const char* reason;
  };
  // Method numbers the reader knows are shown with their name; 77 has none, so its reason shows
  // the number alone.
  const Case cases[] = {
      {9, "unsupported method: 9 (Deflate64)"}, {12, "unsupported method: 12 (BZip2)"},
      {14, "unsupported method: 14 (LZMA)"},    {93, "unsupported method: 93 (Zstandard)"},
      {95, "unsupported method: 95 (XZ)"},      {96, "unsupported method: 96 (JPEG)"},
      {98, "unsupported method: 98 (PPMd)"},    {77, "unsupported method: 77"},
  };
  std::vector<std::string> shown;
  // Records only the text of each box and answers OK.
  const TPrompts recording{[&](const std::string& text, const std::string&, MsgKind, MsgButtons) {
                             shown.push_back(text);
                             return MsgResult::OK;
                           },
                           {}};
  for (const Case& c : cases) {
    // Both entries get the case's method; locked is encrypted with "pw", the password the reader
    // is given, so nothing should need a password request.
    EntryPlan plain{"plain.bin", "data"}, locked{"locked.bin", "data", false, "pw"};
    plain.method = locked.method = c.method;
    Fixture f(TestArchive().Add(plain).Add(locked).Finish());
    f.reader.Prompts = recording;
    f.reader.Password = "pw";
    int asked = 0;
    f.reader.OnBadPassword = [&](TZipReader&, int, std::string&) { ++asked; };
    std::vector<TEntryProblem> tested;
    f.reader.TestEntries(tested);
    const std::vector<std::string> want{std::string("plain.bin: ") + c.reason,
                                        std::string("locked.bin: ") + c.reason};
    EXPECT_EQ(Texts(tested), want);
    shown.clear();
    f.reader.DoAll = true;
    EXPECT_EQ(f.reader.UnZip(), 0);
    EXPECT_EQ(Texts(f.reader.EntryProblems()), want);
    // The two entries bring up one box, from the unencrypted entry only.
    EXPECT_EQ(shown, std::vector<std::string>{"Unknown Compression Method"}) << c.method;
    EXPECT_EQ(asked, 0) << c.method;
    // "info 2 8" counts both 4-byte entries; each failed entry still raises an OnBadCRC event with
    // its index.
    EXPECT_EQ(f.events, (std::vector<std::string>{"info 2 8", "crc 0", "crc 1", "complete 0"}));
  }
}

// PKWARE's strong encryption, in an archive made by another tool.
TEST(Extract, UnsupportedEncryptionIsNamed) {
  REQUIRE_FIXTURES(dir);
  const struct {
    const char* file;
    const char* password;
    const char* reason;
  } cases[] = {
      {"zip4j/strong_encrypted.zip", "12345678",
       "unsupported encryption: PKWARE strong encryption"},
  };
  for (const auto& c : cases) {
    Fixture f(ReadFile(dir + "/" + c.file));
    // This is the archive's right password, so the reason given names the encryption scheme, not a
    // password failure.
    f.reader.Password = c.password;
    std::vector<TEntryProblem> tested;
    f.reader.TestEntries(tested);
    ASSERT_EQ(tested.size(), 1u) << c.file;
    EXPECT_EQ(tested[0].reason, c.reason) << c.file;
    f.reader.DoAll = true;
    f.reader.UnZip();
    ASSERT_EQ(f.reader.EntryProblems().size(), 1u) << c.file;
    EXPECT_EQ(f.reader.EntryProblems()[0].reason, c.reason) << c.file;
  }
}

// The counts of a run say what happened: folder entries take part only when folders are
// recreated, entries left alone count as skipped, never as extracted.
TEST(Extract, CountsSayWhatHappened) {
  struct Run {
    bool folders;
    TUZOverwriteMode mode;
    bool skipReadme;  // OnStartUnZip skips docs/readme.txt
    int selected, extracted, skipped;
  };
  const Run runs[] = {
      {false, TUZOverwriteMode::Never, false, 3, 3, 0},  // flat: the folder entry is left out
      {false, TUZOverwriteMode::Never, false, 3, 0, 3},  // the same again: every file exists
      {false, TUZOverwriteMode::Always, true, 3, 2, 1},
      {true, TUZOverwriteMode::Never, false, 4, 4, 0},  // docs/ recreated, the files go below it
      {true, TUZOverwriteMode::Never, false, 4, 1,
       3},  // the folder is there, the files are left alone
  };
  // Runs share two fixtures, one for each value of folders, so each run sees what earlier runs
  // left in its destination; run 2 finds all three files and skips them under Never.
  Fixture flat(Mixed());
  Fixture folders(Mixed());
  for (const Run& run : runs) {
    Fixture& f = run.folders ? folders : flat;
    // Each run names the archive again and sets DoAll, RecreateDirs and OverwriteMode afresh
    // rather than relying on what the previous run left.
    f.reader.SetZipName(f.tmp / "a.zip");
    f.reader.DoAll = true;
    f.reader.RecreateDirs = run.folders;
    f.reader.OverwriteMode = run.mode;
    // Setting skip leaves the entry alone; this happens only for readme.txt and only in the run
    // that asks for it.
    f.reader.OnStartUnZip = [&](TZipReader&, int, std::string& name, bool& skip) {
      skip = run.skipReadme && name.ends_with("readme.txt");
    };
    const int extracted = f.reader.UnZip();
    const TUnZipCounts& n = f.reader.UnZipCounts();
    EXPECT_EQ(extracted, run.extracted);
    EXPECT_EQ(n.selected, run.selected);
    EXPECT_EQ(n.extracted, run.extracted);
    EXPECT_EQ(n.skipped, run.skipped);
    EXPECT_EQ(n.failed, 0);
  }
}
