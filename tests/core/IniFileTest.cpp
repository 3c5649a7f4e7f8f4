// Tests of the INI-file service: the reading rules, writes that keep everything else, atomic
// replacement keeping owner and mode, unreadable files as errors, failures, and the data-folder
// lock between threads.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "core/ActivityLog.h"
#include "core/DataFolderLock.h"
#include "core/GlobalSettings.h"
#include "core/IniFile.h"
#include "core/ProjectRecord.h"
#include "core/RetentionRing.h"

namespace core {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

enum class As { Text, Integer, Bool };

struct ReadCase {
  const char* label;
  std::string file;
  const char* section;
  const char* key;
  As as;
  int defaultValue;  // for Integer and Bool
  std::string expected;
};

std::string LongValue() {
  // 2046 ASCII characters, then a two-byte character (the 2047th), then more.
  return std::string(2046, 'a') + "\xC3\xA9" + "zz";
}

const ReadCase kReadCases[] = {
    {"NamesIgnoreCase", "[common]\nproject count=3\n", "Common", "Project Count", As::Integer, 0,
     "3"},
    {"FirstKeyWins", "[A]\nk=1\nK=2\n", "A", "k", As::Text, 0, "1"},
    {"FirstSectionWins", "[A]\nk=1\n[a]\nk=2\nj=5\n", "A", "j", As::Text, 0, ""},
    {"BlanksAroundNamesAndValue", "  [ A ]  \n  k  =  v w  \n", "A", "k", As::Text, 0, "v w"},
    {"CrLfLines", "[A]\r\nk=v\r\nn=7\r\n", "A", "n", As::Integer, 0, "7"},
    {"ByteOrderMark", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", As::Text, 0, "v"},
    {"EqualsInValue", "[A]\nk=a=b\n", "A", "k", As::Text, 0, "a=b"},
    {"CommentIsNoKey", "[A]\n;k=5\n", "A", ";k", As::Integer, 9, "9"},
    {"LineWithoutEqualsIsNoKey", "[A]\nk\n", "A", "k", As::Text, 0, ""},
    {"KeyOfOtherSection", "[A]\nk=1\n[B]\n", "B", "k", As::Integer, 4, "4"},
    {"MissingFileReadsDefault", "", "A", "k", As::Integer, 50, "50"},
    {"ValueCutTo2047Characters", "[A]\nk=" + LongValue() + "\n", "A", "k", As::Text, 0,
     std::string(2046, 'a') + "\xC3\xA9"},
    {"HexWith0x", "[A]\nk=0x1F\n", "A", "k", As::Integer, 0, "31"},
    {"HexWithDollar", "[A]\nk=$ff\n", "A", "k", As::Integer, 0, "255"},
    {"NegativeHex", "[A]\nk=-$10\n", "A", "k", As::Integer, 0, "-16"},
    {"HexIs32Bits", "[A]\nk=$FFFFFFFF\n", "A", "k", As::Integer, 0, "-1"},
    {"NegativeDecimal", "[A]\nk=-12\n", "A", "k", As::Integer, 0, "-12"},
    {"TrailingTextIsNotANumber", "[A]\nk=12abc\n", "A", "k", As::Integer, 7, "7"},
    {"EmptyIsNotANumber", "[A]\nk=\n", "A", "k", As::Integer, 7, "7"},
    {"BareHexMarkIsNotANumber", "[A]\nk=0x\n", "A", "k", As::Integer, 7, "7"},
    {"Beyond32BitsIsNotANumber", "[A]\nk=2147483648\n", "A", "k", As::Integer, 7, "7"},
    {"BoolAnyNonZeroIsTrue", "[A]\nk=2\n", "A", "k", As::Bool, 0, "1"},
    {"BoolZeroIsFalse", "[A]\nk=0\n", "A", "k", As::Bool, 1, "0"},
    {"BoolTextReadsDefault", "[A]\nk=yes\n", "A", "k", As::Bool, 0, "0"},
    {"BoolMissingReadsDefault", "[A]\n", "A", "k", As::Bool, 1, "1"},
};

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsValue) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir / "t.ini";
  if (!c.file.empty()) WriteFile(path, c.file);
  IniFile ini(path);
  std::string got;
  switch (c.as) {
    case As::Text:
      got = ini.ReadString(c.section, c.key);
      break;
    case As::Integer:
      got = std::to_string(ini.ReadInteger(c.section, c.key, c.defaultValue));
      break;
    case As::Bool:
      got = ini.ReadBool(c.section, c.key, c.defaultValue != 0) ? "1" : "0";
      break;
  }
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, IniReadTest, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(IniWriteTest, ChangesOnlyTheLinesItWrites) {
  TempDir dir;
  const std::string path = dir / "t.ini";
  WriteFile(path,
            "; written by hand\r\n"
            "[Common]\r\n"
            "Unknown = keep me\r\n"
            "project count = 1\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=1\r\n");
  IniFile ini(path);
  ini.WriteInteger("COMMON", "Project Count", 2);     // existing key, other spelling
  ini.WriteString("Common", "Last Project", "beta");  // new key in an existing section
  ini.WriteBool("New", "Flag", true);                 // new section
  EXPECT_EQ(ReadFile(path),
            "; written by hand\n"
            "[Common]\n"
            "Unknown = keep me\n"
            "project count=2\n"
            "Last Project=beta\n"
            "\n"
            "[Other]\n"
            "x=1\n"
            "\n"
            "[New]\n"
            "Flag=1\n");
}

TEST(IniWriteTest, CreatesFolderAndFileAndReadsBack) {
  TempDir dir;
  const std::string path = dir / "a/b/t.ini";
  IniFile ini(path);
  ini.WriteString("S", "k", "  padded value  ");
  EXPECT_EQ(ini.ReadString("s", "K"), "padded value");
  EXPECT_EQ(ReadFile(path), "[S]\nk=  padded value  \n");
}

TEST(IniWriteTest, LineBreaksCannotStartANewLine) {
  TempDir dir;
  IniFile ini(dir / "t.ini");
  ini.WriteString("A", "k", "x\n[B]\r\ny=1");
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_EQ(ini.ReadString("A", "k"), "x [B]  y=1");
}

TEST(IniWriteTest, EraseSectionRemovesEveryCopyAndNothingElse) {
  TempDir dir;
  const std::string path = dir / "t.ini";
  WriteFile(path, "[A]\nk=1\n[Ring]\nMax=2\n[B]\nj=2\n[ring]\nN1=x\n");
  IniFile ini(path);
  ini.EraseSection("RING");
  EXPECT_EQ(ReadFile(path), "[A]\nk=1\n[B]\nj=2\n");
}

TEST(IniWriteTest, EditWithoutChangeWritesNothing) {
  TempDir dir;
  IniFile missing(dir / "missing.ini");
  missing.EraseSection("A");
  EXPECT_FALSE(fs::exists(missing.FileName()));

  // A CRLF file read and left unchanged keeps its bytes.
  const std::string path = dir / "crlf.ini";
  WriteFile(path, "[A]\r\nk=1\r\n");
  IniFile(path).Edit([](IniDocument& doc) { doc.WriteInteger("A", "k", 1); });
  EXPECT_EQ(ReadFile(path), "[A]\r\nk=1\r\n");
}

TEST(IniWriteTest, ReadListFollowsCountSkipsEmptyAndIsBoundedBySize) {
  IniDocument doc = IniDocument::Parse(
      "[C]\nCount0=b\nCount1=\nCount2=a\nCount3=beyond\nCount01=padded\nwildcard0=w\n");
  EXPECT_EQ(doc.ReadList("c", "count", 0, 3), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(doc.ReadList("C", "Count", 1, 2), (std::vector<std::string>{"a"}));
  // A count from a damaged file: answered from the keys present, not by two billion look-ups.
  EXPECT_EQ(doc.ReadList("C", "Count", 0, 2147483647).size(), 3u);
}

TEST(IniAtomicTest, ReplacementLeavesNoTemporaryAndKeepsModeAndLink) {
  TempDir dir;
  const std::string real = dir / "data/project.ini";
  WriteFile(real, "[A]\nk=1\n");
  ::chmod(real.c_str(), 0644);
  const std::string link = dir / "link.ini";
  fs::create_symlink(real, link);
  IniFile ini(link);
  for (int i = 0; i < 20; ++i) ini.WriteInteger("A", "k", i);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(real), "[A]\nk=19\n");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "data"))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"project.ini"});
}

TEST(IniAtomicTest, FailedWriteThrowsAndLeavesFileAsItWas) {
  TempDir dir;
  // A folder that cannot be made: its parent is a file.
  WriteFile(dir / "plain", "x");
  IniFile blocked(dir / "plain/sub/project.ini");
  try {
    blocked.WriteString("A", "k", "v");
    FAIL() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()),
              "Unable to write to " + blocked.FileName() + ": " + std::strerror(ENOTDIR));
  }

  // An existing file that cannot be read is not replaced by one holding only the new key.
  const std::string unreadable = dir / "dir.ini";
  fs::create_directory(unreadable);
  EXPECT_THROW(IniFile(unreadable).WriteString("A", "k", "v"), EIniFileException);
  EXPECT_TRUE(fs::is_directory(unreadable));

  // A change that throws writes nothing.
  const std::string path = dir / "t.ini";
  WriteFile(path, "[A]\nk=1\n");
  EXPECT_THROW(IniFile(path).Edit([](IniDocument& doc) {
    doc.WriteInteger("A", "k", 2);
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_EQ(ReadFile(path), "[A]\nk=1\n");
}

// A data file that exists but cannot be read is an error for every reader, never an empty
// document that a later save would write over. A folder in its place stands for any read failure
// (root reads files of any mode).
TEST(IniUnreadableTest, ReadingThrowsWithPathAndReason) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  fs::create_directory(folder.ProjectIni());
  fs::create_directory(folder.LogFile());
  const std::string expected = "Cannot read " + folder.ProjectIni() + ": Is a directory";
  const std::function<void()> readers[] = {
      [&] { IniFile(folder.ProjectIni()).Load(); },
      [&] { IniFile(folder.ProjectIni()).ReadInteger("Common", "Project Count", 0); },
      [&] { IniFile(folder.ProjectIni()).WriteString("Common", "k", "v"); },
      [&] { LoadGlobalSettings(folder); },
      [&] { LoadWildcards(folder); },
      [&] {
        ProjectForm form;
        LoadProject(folder, "Docs", GlobalSettings(), base::DateTime::Now(), form);
      },
  };
  for (std::size_t i = 0; i < std::size(readers); ++i) {
    try {
      readers[i]();
      ADD_FAILURE() << "reader " << i << ": no error";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), expected) << "reader " << i;
      EXPECT_EQ(e.Errno(), EISDIR) << "reader " << i;
    }
  }
  EXPECT_THROW(LoadLog(folder, 50), EIniFileException);
  EXPECT_THROW(
      AppendLog(folder, 50, base::DateTime::Now(), kOperateBackup, kStatusSucceeds, "Docs", "info"),
      EIniFileException);
  EXPECT_TRUE(fs::is_directory(folder.ProjectIni()));
  EXPECT_TRUE(fs::is_directory(folder.LogFile()));
  // A file that does not exist is still an empty one.
  EXPECT_EQ(IniFile(dir / "missing.ini").Load().Text(), "");
  EXPECT_EQ(IniFile(dir / "missing/deeper.ini").ReadInteger("A", "k", 7), 7);
}

TEST(IniAtomicTest, ReplacementKeepsTheMode) {
  TempDir dir;
  const std::string path = dir / "t.ini";
  for (mode_t mode : {0600, 0640, 0604, 0444, 0666}) {
    WriteFile(path, "[A]\nk=1\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    IniFile(path).WriteInteger("A", "k", 2);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(ReadFile(path), "[A]\nk=2\n");
  }
  // A new data file is private to its owner: project.ini holds the scrambled passwords.
  IniFile(dir / "new.ini").WriteInteger("A", "k", 1);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "new.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The writers of the three data files, each replacing its file.
const std::pair<const char*, void (*)(const DataFolder&)> kDataFileWriters[] = {
    {kProjectIniName, [](const DataFolder& f) { SaveProjectList(f, {"Docs"}); }},
    {kLogName,
     [](const DataFolder& f) {
       AppendLog(f, 50, base::DateTime::Now(), kOperateBackup, kStatusSucceeds, "Docs", "info");
     }},
    {kStoreNumberName,
     [](const DataFolder& f) {
       RecordArchiveInRing(f, "Docs", ArchiveSuffix::Number, 5, f.Path() + "Docs1.zip");
     }},
};

// A data file whose bytes are not INI text is an error for its reader and its writer, naming the
// file, and stays byte for byte as it was: read as empty, the next write would replace it.
// Missing, empty and blank files are fine.
TEST(IniGarbageTest, NotIniTextIsNeitherReadNorReplaced) {
  std::string random(4096, ' ');
  std::mt19937 generator(13);
  for (char& c : random) c = static_cast<char>(generator());
  const struct {
    std::string bytes;
    std::string fault;
  } garbage[] = {
      {random, "a NUL byte at offset "},
      {std::string("[Common]\nk=a\0b\n", 15), "a NUL byte at offset 12)"},
      {"[Common]\nk=a\x01b\n", "a control character at offset 12)"},
      {"some notes\nk=v\n", "no [section] line)"},
  };
  for (const auto& [name, write] : kDataFileWriters) {
    for (const auto& g : garbage) {
      SCOPED_TRACE(std::string(name) + ": " + g.fault);
      TempDir dir;
      const DataFolder folder(dir.Path().string());
      const std::string path = folder.Path() + name;
      WriteFile(path, g.bytes);
      const std::string expected =
          "Cannot read " + path + ": not a text file of sections (" + g.fault;
      const std::function<void()> uses[] = {[&] { IniFile(path).Load(); },
                                            [&, write = write] { write(folder); },
                                            [&] { CheckDataFiles(folder); }};
      for (const auto& use : uses) {
        try {
          use();
          ADD_FAILURE() << "no error";
        } catch (const EIniFileException& e) {
          EXPECT_TRUE(e.IsNotIniText());
          EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
        }
      }
      EXPECT_EQ(ReadFile(path), g.bytes);
    }
  }
  // A file name from an old Latin-1 system is no fault: names may be any bytes.
  for (const std::string fine : {"", "\n \r\n", "\xEF\xBB\xBF", "\xEF\xBB\xBF; note\n[Common]\n",
                                 "[Common]\nProject Count=1\nCount0=Caf\xE9\n"}) {
    TempDir dir;
    const DataFolder folder(dir.Path().string());
    CheckDataFiles(folder);  // missing
    for (const auto& [name, write] : kDataFileWriters) {
      WriteFile(folder.Path() + name, fine);
      EXPECT_NO_THROW(CheckDataFiles(folder)) << name;
      EXPECT_NO_THROW(write(folder)) << name;
    }
  }
}

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

Owner OwnerOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return Owner{st.st_uid, st.st_gid, st.st_mode & 07777};
}

// Running as root (sudo) on a user's data folder leaves every file to that user: replaced files
// keep their owner, group and mode; new files and the folder lock get the folder's owner.
TEST(IniOwnerTest, RootKeepsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  for (const auto& [name, write] : kDataFileWriters) {
    SCOPED_TRACE(name);
    TempDir dir;
    const DataFolder folder(dir.Path().string());
    ASSERT_EQ(::chown(dir.Path().c_str(), 12345, 23456), 0);
    write(folder);  // a new file
    Owner made = OwnerOf(folder.Path() + name);
    EXPECT_EQ(made.uid, 12345u);
    EXPECT_EQ(made.gid, 23456u);
    EXPECT_EQ(made.mode, 0600u);
    Owner lock = OwnerOf(folder.Path() + kLockFileName);
    EXPECT_EQ(lock.uid, 12345u);
    EXPECT_EQ(lock.gid, 23456u);

    // Another owner than the folder's, and another mode: both stay.
    ASSERT_EQ(::chown((folder.Path() + name).c_str(), 12346, 23457), 0);
    ASSERT_EQ(::chmod((folder.Path() + name).c_str(), 0640), 0);
    write(folder);
    Owner kept = OwnerOf(folder.Path() + name);
    EXPECT_EQ(kept.uid, 12346u);
    EXPECT_EQ(kept.gid, 23457u);
    EXPECT_EQ(kept.mode, 0640u);
  }
}

// A user who may not give files away still replaces a file that root left in the user's folder;
// the file becomes the user's.
TEST(IniOwnerTest, UserReplacesAFileOwnedBySomeoneElse) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as a user";
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  const std::string path = folder.ProjectIni();
  WriteFile(path, "[Common]\nk=1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(::chown(dir.Path().c_str(), 12345, 23456), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int rc = 0;
    if (::setgid(23456) != 0 || ::setuid(12345) != 0) ::_exit(2);
    try {
      IniFile(path).WriteInteger("Common", "k", 2);
    } catch (const EIniFileException&) {
      rc = 1;
    }
    ::_exit(rc);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(path), "[Common]\nk=2\n");
  Owner now = OwnerOf(path);
  EXPECT_EQ(now.uid, 12345u);
  EXPECT_EQ(now.mode, 0644u);
}

// Each thread increments a counter many times with a read under its own lock and a single-key
// write that takes the lock again: a lost update or a self-deadlock would show.
TEST(DataFolderLockTest, SerialisesThreadsAndIsReentrant) {
  TempDir dir;
  const std::string path = dir / "counter.ini";
  constexpr int kThreads = 4, kRounds = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      IniFile ini(path);
      for (int i = 0; i < kRounds; ++i) {
        // Another spelling of the folder must share the same lock.
        DataFolderLock lock(dir.Path().string() + "/./");
        int n = ini.ReadInteger("C", "n", 0);
        ini.WriteInteger("C", "n", n + 1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(IniFile(path).ReadInteger("C", "n", 0), kThreads * kRounds);
}

}  // namespace
}  // namespace core
