// The archive reader: opening, the directory and its sorted views, lazy comments, rereading only
// when the archive changed, incomplete and damaged archives with what they report, and the
// volumes of split and numbered sets.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestArchive.h"
#include "TestSupport.h"
#include "base/Paths.h"
#include "zip/Exceptions.h"
#include "zip/TZipReader.h"
#include "zip/TZipWriter.h"

using namespace zip;
using testsupport::EntryPlan;
using testsupport::TestArchive;

namespace {

std::string ThreeEntries(const std::string& comment = "the archive") {
  TestArchive a;
  a.Add({"b/second.txt", std::string(300, 'b'), true, "", "entry two"});
  a.Add({"a/", ""});
  a.Add({"a/first.txt", "first", false, "", "", 0x5A8C6C2A});
  return a.Finish(comment);
}

std::vector<std::string> Names(TZipReader& r) {
  std::vector<std::string> names;
  for (int i = 0; i < r.EntryCount(); ++i)
    names.push_back(r.EntryDirectory(i) + r.EntryFileName(i));
  return names;
}

}  // namespace

TEST(Reader, ListsEntriesInArchiveOrderOrTheChosenView) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "a.zip", ThreeEntries());
  TZipReader r;
  r.SetZipName(tmp / "a.zip");
  r.LoadZipDirectory();
  EXPECT_EQ(Names(r), (std::vector<std::string>{"b/second.txt", "a/", "a/first.txt"}));
  EXPECT_EQ(r.EntryUncompressedSize(0), 300);
  EXPECT_EQ(r.EntryDateTime(2), *base::DateTime::FromParts(2025, 4, 12, 13, 33, 20));
  EXPECT_EQ(r.EntryComment(0), "entry two");
  EXPECT_EQ(r.EntryComment(1), "");
  EXPECT_EQ(r.ArchiveComment(), "the archive");
  EXPECT_FALSE(r.CommentChanged());
  r.SetArchiveComment("the archive");
  EXPECT_FALSE(r.CommentChanged());
  r.SetEntryComment(1, "new");
  EXPECT_TRUE(r.CommentChanged());
  try {
    r.EntryFileName(3);
    FAIL();
  } catch (const base::EListError& e) {
    EXPECT_STREQ(e.what(), "Index 3 is out of range");
  }

  TZipReader sorted;
  sorted.SortMode = TZipSortMode::ByName;
  sorted.SetZipName(tmp / "a.zip");
  sorted.LoadZipDirectory();
  EXPECT_EQ(Names(sorted), (std::vector<std::string>{"a/", "a/first.txt", "b/second.txt"}));
}

TEST(Reader, RereadsOnlyWhenTheArchiveChanged) {
  testsupport::TempDir tmp;
  std::string path = tmp / "a.zip";
  testsupport::WriteFile(path, ThreeEntries());
  TZipReader r;
  r.SetZipName(path);
  r.LoadZipDirectory();
  const TZipHeaderInfo* first = &r.Entry(0);
  r.SetZipName(path);
  r.LoadZipDirectory();
  EXPECT_EQ(&r.Entry(0), first);  // not reread
  // Other letter case names another file here: its own entries are read.
  const std::string upper = tmp.Path().string() + "/A.ZIP";
  testsupport::WriteFile(upper, TestArchive().Add({"upper.txt", "u"}).Finish());
  r.SetZipName(upper);
  r.LoadZipDirectory();
  EXPECT_EQ(Names(r), std::vector<std::string>{"upper.txt"});
  r.SetZipName(path);
  r.LoadZipDirectory();
  EXPECT_EQ(r.EntryCount(), 3);
  // A new last-write time makes the next opening reread it.
  testsupport::WriteFile(path, TestArchive().Add({"only.txt", "x"}).Finish());
  r.LoadZipDirectory();
  EXPECT_EQ(Names(r), std::vector<std::string>{"only.txt"});
}

TEST(Reader, IncompleteArchivesByMode) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "empty.zip", "");
  testsupport::WriteFile(tmp / "short.zip", std::string(21, 'x'));
  std::string archive = ThreeEntries();
  // Cut off the central directory: only the local headers remain.
  testsupport::WriteFile(tmp / "cut.zip", archive.substr(0, archive.find("PK\x01\x02")));

  TZipReader r;
  r.SetZipName(tmp / "empty.zip");
  r.LoadZipDirectory();
  EXPECT_EQ(r.EntryCount(), 0);

  r.SetZipName(tmp / "short.zip");
  r.LoadZipDirectory();  // izAssumeMulti without a handler: no error, no entries
  EXPECT_EQ(r.EntryCount(), 0);

  r.IncompleteZipMode = TIncompleteZipMode::izAssumeNotAZip;
  r.SetZipName(tmp / "cut.zip");
  EXPECT_THROW(r.LoadZipDirectory(), ENotAZipFile);
  EXPECT_EQ(r.ZipName(), "");  // forgotten

  // The handler may change the mode.
  int asked = 0;
  r.OnInCompleteZip = [&](TZipReader&, TIncompleteZipMode& mode) {
    ++asked;
    mode = TIncompleteZipMode::izAssumeBad;
  };
  r.SetZipName(tmp / "cut.zip");
  r.LoadZipDirectory();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(r.Rebuilt());
  EXPECT_EQ(Names(r), (std::vector<std::string>{"b/second.txt", "a/", "a/first.txt"}));

  r.SetZipName(tmp / "short.zip");
  EXPECT_THROW(r.LoadZipDirectory(), EBadZipFile);
}

TEST(Reader, DamagedCentralDirectoryFallsBackToLocalHeaders) {
  testsupport::TempDir tmp;
  TestArchive a;
  a.Add({"one.txt", "1"}).Add({"two.txt", "22"}).Add({"three.txt", "333"});
  std::string bytes = a.Finish();
  // Break the second central header's signature.
  std::size_t second = bytes.find("PK\x01\x02", static_cast<std::size_t>(a.CentralOffset()) + 4);
  bytes[second + 3] = 'X';
  testsupport::WriteFile(tmp / "broken.zip", bytes);
  TZipReader r;
  r.SetZipName(tmp / "broken.zip");
  r.LoadZipDirectory();
  EXPECT_TRUE(r.Rebuilt());
  EXPECT_EQ(Names(r), (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));
  EXPECT_EQ(r.Damage().Text(), "central directory damaged, 3 entries recovered from local headers");

  // Two central headers pointing at one local header: a duplicate, so rebuilt as well.
  TestArchive b;
  b.Add({"x.txt", "x"});
  std::string one = b.Finish();
  std::size_t cd = one.find("PK\x01\x02");
  std::size_t eocd = one.find("PK\x05\x06");
  std::string central = one.substr(cd, eocd - cd);
  std::string twice = one.substr(0, cd) + central + central + one.substr(eocd);
  twice[twice.size() - 22 + 8] = 2;   // entries on this disk
  twice[twice.size() - 22 + 10] = 2;  // total entries
  twice[twice.size() - 22 + 12] = static_cast<char>(central.size() * 2);
  testsupport::WriteFile(tmp / "dup.zip", twice);
  r.SetZipName(tmp / "dup.zip");
  r.LoadZipDirectory();
  EXPECT_TRUE(r.Rebuilt());
  EXPECT_EQ(Names(r), std::vector<std::string>{"x.txt"});
  EXPECT_EQ(r.Damage().Text(),
            "central directory damaged (two entries at one place), 1 entry recovered from local "
            "headers");
}

// Each damaged archive lists what can be recovered and says what is wrong with it; the report
// goes with the archive (an intact one read next by the same reader reports nothing).
TEST(Reader, DamageIsReportedAlongsideWhatIsRecovered) {
  testsupport::TempDir tmp;
  // The central directory names ghost.txt first, whose local header lost its signature, and the
  // end record is gone: a.txt and b.txt are rebuilt, ghost.txt is missing.
  std::string ghost =
      TestArchive().Add({"ghost.txt", "boo"}).Add({"a.txt", "a"}).Add({"b.txt", "b"}).Finish();
  ghost[3] = 'X';
  testsupport::WriteFile(tmp / "ghost.zip", ghost.substr(0, ghost.size() - 22));
  testsupport::WriteFile(tmp / "intact.zip", ThreeEntries());
  const std::string data = OVARUZ_TEST_DATA;
  struct Case {
    std::string path;
    std::vector<std::string> names;
    std::vector<std::string> findings;
  };
  const std::vector<std::string> abc{"a.txt", "b.txt", "c.bin"};
  const Case cases[] = {
      {data + "/truncated-last-entry.zip",
       {"a.txt", "b.txt"},
       {"central directory missing, 2 entries recovered from local headers",
        "last entry cut short: c.bin"}},
      {data + "/eocd-count-low.zip",
       abc,
       {"end record counts 2 entries, central directory holds 3"}},
      {data + "/eocd-count-high.zip",
       abc,
       {"end record counts 5 entries, central directory holds 3"}},
      {data + "/central-header-broken.zip",
       abc,
       {"central directory damaged, 3 entries recovered from local headers"}},
      {tmp / "ghost.zip",
       {"a.txt", "b.txt"},
       {"central directory missing, 2 entries recovered from local headers",
        "1 entry of the central directory not found: ghost.txt"}},
      // Damage found only when the data is read is reported entry by entry (ExtractTest).
      {data + "/local-header-missing.zip", abc, {}},
      {data + "/size-mismatch.zip", {"short.txt", "long.txt", "ok.txt"}, {}},
  };
  TZipReader r;
  r.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
  for (const Case& c : cases) {
    r.SetZipName(c.path);
    r.LoadZipDirectory();
    EXPECT_EQ(Names(r), c.names) << c.path;
    EXPECT_EQ(r.Damage().findings, c.findings) << c.path;
    r.SetZipName(tmp / "intact.zip");
    r.LoadZipDirectory();
    EXPECT_TRUE(r.Damage().Empty()) << "after " << c.path;
  }
  // An archive cut inside a local header still names it cut short, without a name.
  std::string cut = TestArchive().Add({"a.txt", "a"}).Add({"b.txt", "b"}).Finish();
  testsupport::WriteFile(tmp / "cut.zip", cut.substr(0, 30 + 5 + 1 + 10));
  r.SetZipName(tmp / "cut.zip");
  r.LoadZipDirectory();
  EXPECT_EQ(
      r.Damage().findings,
      (std::vector<std::string>{"central directory missing, 1 entry recovered from local headers",
                                "last entry cut short"}));
}

namespace {
// Numbered block volumes set.001, set.002, ... of an archive with a.bin, b.txt and empty.txt,
// made by our writer in folder; returns the last volume, which holds the directory.
std::string NumberedSet(const testsupport::TempDir& tmp) {
  testsupport::WriteFile(tmp / "src/a.bin", std::string(90000, 'a'));
  testsupport::WriteFile(tmp / "src/b.txt", std::string(70000, 'b'));
  testsupport::WriteFile(tmp / "src/empty.txt", "");
  std::filesystem::create_directories(tmp / "set");
  TZipWriter w;
  w.SetMultiMode(TMultiMode::mmBlocks);
  w.PackLevel = 0;
  w.MultiZipInfo.FirstBlockSize = w.MultiZipInfo.BlockSize = 40000;
  w.SetZipName(tmp / "set/set.zip");
  w.FilesList = {tmp / "src/*"};
  EXPECT_EQ(w.Zip(), 3);
  return w.ZipName();
}

// What test and extract say about the set named by path, each through a new reader: the
// problems test finds, how many entries extract writes and the damage it names, or the error
// that ended them ("a.bin: lies on a missing volume; 2 extracted; missing volume: set.002").
std::string TestAndExtract(const std::string& path, const std::string& dest) {
  std::string said;
  try {
    TZipReader t;
    t.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
    t.SetZipName(path);
    std::vector<TEntryProblem> problems;
    t.TestEntries(problems);
    for (const TEntryProblem& p : problems) said += p.name + ": " + p.reason + "; ";
    TZipReader r;
    r.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
    r.SetZipName(path);
    r.SetDestDir(dest);
    r.DoAll = true;
    said += std::to_string(r.UnZip()) + " extracted";
    if (!r.Damage().Empty()) said += "; " + r.Damage().Text();
    if (t.Damage().Text() != r.Damage().Text()) said += "; test found " + t.Damage().Text();
  } catch (const EMissingVolume& e) {
    said += e.what();
  }
  return said;
}
}  // namespace

// A numbered set is read from any of its blocks. A block that is not there is named once; the
// entries that touch it fail and those wholly on the other blocks are tested and extracted.
TEST(Reader, NumberedSetsAndTheirMissingBlocks) {
  REQUIRE_TOOL("python3");
  testsupport::TempDir tmp;
  const std::string last = NumberedSet(tmp);
  ASSERT_TRUE(std::filesystem::exists(tmp / "set/set.003")) << last;
  EXPECT_EQ(TestAndExtract(tmp / "set/set.001", tmp / "out"), "3 extracted");
  EXPECT_EQ(TestAndExtract(tmp / "set/set.003", tmp / "out2"), "3 extracted");
  EXPECT_EQ(testsupport::ReadFile(tmp / "out2/b.txt"), std::string(70000, 'b'));
  // A stale last block of another set beyond a gap is not taken for this set's end.
  testsupport::WriteFile(tmp / "stale.txt", "stale\n");
  ASSERT_EQ(testsupport::RunCommand("python3 -m zipfile -c " +
                                    testsupport::ShellQuote(tmp / "set/set.009") + " " +
                                    testsupport::ShellQuote(tmp / "stale.txt"))
                .status,
            0);
  EXPECT_EQ(TestAndExtract(tmp / "set/set.001", tmp / "out-stale"), "3 extracted");
  std::filesystem::remove(tmp / "set/set.009");
  std::filesystem::rename(tmp / "set/set.002", tmp / "set/gone");
  const std::string missing = "missing volume: " + (tmp / "set/set.002");
  for (const std::string& from : {last, tmp / "set/set.001"}) {
    testsupport::TempDir out;
    EXPECT_EQ(TestAndExtract(from, out / "x"),
              "a.bin: lies on a missing volume; 2 extracted; " + missing)
        << from;
    EXPECT_EQ(testsupport::ReadFile(out / "x/b.txt"), std::string(70000, 'b'));
    EXPECT_FALSE(std::filesystem::exists(out / "x/a.bin"));
  }
  // Without its last block the set has no directory to read.
  std::filesystem::rename(last, tmp / "set/gone-last");
  std::filesystem::rename(tmp / "set/gone", tmp / "set/set.002");
  EXPECT_EQ(TestAndExtract(tmp / "set/set.001", tmp / "out3"), "missing volume: " + last);
}

// A set made by Info-ZIP's "zip -s" (name.z01, name.z02, ..., name.zip) is read from name.zip,
// or from any earlier volume; a volume that is not there is named once, and what does not touch
// it is still read.
TEST(Reader, SplitSetsAndTheirMissingVolumes) {
  REQUIRE_TOOL("zip");
  testsupport::TempDir tmp;
  std::string noise(150000, '\0');
  std::uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  testsupport::WriteFile(tmp / "src/noise.bin", noise);
  testsupport::WriteFile(tmp / "src/note.txt", "a note\n");
  auto made = testsupport::RunCommand("cd " + testsupport::ShellQuote(tmp / "src") +
                                      " && zip -q -s 64k ../split.zip noise.bin note.txt");
  ASSERT_EQ(made.status, 0) << made.output;
  ASSERT_TRUE(std::filesystem::exists(tmp / "split.z02"));
  EXPECT_EQ(TestAndExtract(tmp / "split.zip", tmp / "out"), "2 extracted");
  EXPECT_TRUE(testsupport::ReadFile(tmp / "out/noise.bin") == noise);
  EXPECT_EQ(TestAndExtract(tmp / "split.z01", tmp / "out2"), "2 extracted");

  std::filesystem::rename(tmp / "split.z02", tmp / "gone");
  EXPECT_EQ(
      TestAndExtract(tmp / "split.zip", tmp / "out3"),
      "noise.bin: lies on a missing volume; 1 extracted; missing volume: " + (tmp / "split.z02"));
  EXPECT_EQ(testsupport::ReadFile(tmp / "out3/note.txt"), "a note\n");
  std::filesystem::rename(tmp / "split.zip", tmp / "gone.zip");
  EXPECT_EQ(TestAndExtract(tmp / "split.z01", tmp / "out4"),
            "missing volume: " + (tmp / "split.zip"));
}

// Every archive in tests/data carries a fault (several once crashed or hung the reader): opening,
// listing, testing and extracting each must end normally or with one of the library's errors.
TEST(Reader, HostileArchivesEndWithALibraryError) {
  int seen = 0;
  for (const auto& file : std::filesystem::directory_iterator(OVARUZ_TEST_DATA)) {
    if (file.path().extension() != ".zip") continue;
    ++seen;
    testsupport::TempDir tmp;
    TZipReader r;
    r.IncompleteZipMode = TIncompleteZipMode::izAssumeBad;
    r.Password = "pw";
    try {
      r.SetZipName(file.path().string());
      r.LoadZipDirectory();
      for (int i = 0; i < r.EntryCount(); ++i) {
        r.EntryComment(i);
        r.EntryDateTime(i);
      }
      r.ArchiveComment();
      std::vector<TEntryProblem> problems;
      r.TestEntries(problems);
      r.SetDestDir(tmp / "out");
      r.DoAll = r.RecreateDirs = true;
      r.OverwriteMode = TUZOverwriteMode::Always;
      r.UnZip();
    } catch (const base::Exception&) {
    }
  }
  EXPECT_GT(seen, 0);
}

namespace {
// What TestEntries finds in the archive bytes with password: how many entries it tested, then
// "NAME: REASON" for each problem.
std::vector<std::string> Tested(const std::string& bytes, const std::string& password = "") {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "a.zip", bytes);
  TZipReader r;
  r.Password = password;
  r.SetZipName(tmp / "a.zip");
  std::vector<TEntryProblem> problems;
  std::vector<std::string> found = {std::to_string(r.TestEntries(problems)) + " tested"};
  for (const TEntryProblem& p : problems) found.push_back(p.name + ": " + p.reason);
  return found;
}

// Where the local header of the entry stored as name starts (its name's first place).
std::size_t LocalHeaderOf(const std::string& bytes, const std::string& name) {
  const std::size_t at = bytes.find(name);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.compare(at - 30, 4, "PK\x03\x04"), 0);
  return at - 30;
}
}  // namespace

// A local header that disagrees with its central header is damage naming the entry, field by
// field, folder entries included (unzip -t reports the same); a data descriptor's flag leaves
// CRC and sizes to the descriptor.
TEST(Reader, LocalHeaderThatDisagreesWithTheDirectoryIsDamage) {
  const std::string differs = "f.txt: local header differs from the central directory: ";
  const struct {
    std::size_t at;  // offset in f.txt's local header
    std::string bytes;
    std::string said;  // "" for no problem
  } cases[] = {
      {30, "F", differs + "name \"F.txt\""},
      {8, std::string("\x08\x00", 2), differs + "method 8"},
      {6, std::string("\x01\x00", 2), differs + "flags 0x0001"},
      {14, std::string(4, '\0'), differs + "CRC"},
      {18, "\x63", differs + "compressed size 99"},
      {22, "\x63", differs + "size 99"},
      {18, std::string("\x63\x00\x00\x00\x63", 5), differs + "compressed size 99, size 99"},
      {6, std::string("\x08\x00", 2), ""},
  };
  TestArchive a;
  a.Add({"d/", ""});
  a.Add({"f.txt", "the f file\n"});
  a.Add({"g.txt", "the g file\n"});
  const std::string whole = a.Finish();
  EXPECT_EQ(Tested(whole), std::vector<std::string>{"3 tested"});
  for (const auto& c : cases) {
    std::string bytes = whole;
    bytes.replace(LocalHeaderOf(bytes, "f.txt") + c.at, c.bytes.size(), c.bytes);
    std::vector<std::string> expected = {"3 tested"};
    if (!c.said.empty()) expected.push_back(c.said);
    EXPECT_EQ(Tested(bytes), expected) << c.said;
  }
  // The fixture: f.txt named F.txt and d/ named D/ in their local headers alone.
  EXPECT_EQ(
      Tested(testsupport::ReadFile(std::string(OVARUZ_TEST_DATA) + "/local-name-differs.zip")),
      (std::vector<std::string>{
          "3 tested", "d/: local header differs from the central directory: name \"D/\"",
          "f.txt: local header differs from the central directory: name \"F.txt\""}));
}

// An encrypted entry whose check byte fails while the password opens another entry whole has a
// damaged encryption header; when the password opens none, it is the password that is wrong.
TEST(Reader, DamagedEncryptionHeaderIsToldFromAWrongPassword) {
  TestArchive a;
  a.Add({"a.txt", "alpha", false, "pw"});
  a.Add({"b.txt", "beta", false, "pw"});
  std::string bytes = a.Finish();
  // b.txt's check byte, the last of the 12 bytes before its data.
  const std::size_t header = LocalHeaderOf(bytes, "b.txt");
  const auto u16 = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[i]) |
                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  bytes[header + 30 + u16(header + 26) + u16(header + 28) + 11] ^= 0x55;
  EXPECT_EQ(
      Tested(bytes, "pw"),
      (std::vector<std::string>{
          "2 tested", "b.txt: encryption header damaged (or encrypted with another password)"}));
  // A wrong password fails both check bytes, or (one time in 256) passes one and fails its CRC.
  const std::vector<std::string> wrong = Tested(bytes, "not it");
  ASSERT_EQ(wrong.size(), 3u);
  for (std::size_t k = 1; k < wrong.size(); ++k)
    EXPECT_NE(wrong[k].find("wrong password"), std::string::npos) << wrong[k];
}

// A file cut to nothing has no entries and is damaged; the writer still starts an archive in
// an empty file.
TEST(Reader, AnEmptyFileIsDamaged) {
  testsupport::TempDir tmp;
  testsupport::WriteFile(tmp / "empty.zip", "");
  TZipReader r;
  r.SetZipName(tmp / "empty.zip");
  r.LoadZipDirectory();
  EXPECT_EQ(r.EntryCount(), 0);
  EXPECT_EQ(r.Damage().findings, std::vector<std::string>{"empty file (0 bytes), no end record"});

  testsupport::WriteFile(tmp / "src/f.txt", "f");
  TZipWriter w;
  w.SetZipName(tmp / "empty.zip");
  w.FilesList = {tmp / "src/f.txt"};
  EXPECT_EQ(w.Zip(), 1);
  r.SetZipName(tmp / "other.zip");
  r.SetZipName(tmp / "empty.zip");
  r.LoadZipDirectory();
  EXPECT_EQ(r.EntryCount(), 1);
  EXPECT_TRUE(r.Damage().Empty());
}
