// ovaruz-cli's commands run in-process through cli::Run: each command's output, error text and
// exit status without a shell, library errors turned into one error line and status 1, and a
// call leaving no data folder behind for the next call in the same process.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/Commands.h"
#include "core/DataFolder.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome Cli(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = cli::Run(args, out, err);
  return {status, out.str(), err.str()};
}

// The first two columns (name and size) of each line of list --tsv.
std::vector<std::string> NamesAndSizes(const std::string& tsv) {
  std::istringstream rows(tsv);
  std::vector<std::string> lines;
  for (std::string line; std::getline(rows, line);)
    lines.push_back(line.substr(0, line.find('\t', line.find('\t') + 1)));
  return lines;
}

// A data folder listing one project named name.
void WriteDataFolder(const std::string& folder, const std::string& name) {
  WriteFile(folder + "/project.ini", "[Common]\nProject Count=1\nCount0=" + name + "\n\n[" + name +
                                         "]\nFilename prefix=p\nSuffix=0\nSave Path=/backup/\n"
                                         "BackupMode=3\n");
}

}  // namespace

// create, list and test over one archive: the rows on out, the totals, nothing on err.
TEST(CliInProcess, CreateListAndTestOneArchive) {
  TempDir t;
  WriteFile(t / "src/a.txt", "alpha\n");
  WriteFile(t / "src/sub/b.txt", std::string(1000, 'b'));
  const std::string archive = t / "a.zip";

  const Outcome created =
      Cli({"create", archive, "--recurse", "--relative", t / "src/", t / "src"});
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.out.rfind("wrote 2 entries to " + archive + " (", 0), 0u) << created.out;
  EXPECT_EQ(created.err, "");

  const Outcome listed = Cli({"list", archive, "--tsv", "--sort", "name"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(NamesAndSizes(listed.out),
            (std::vector<std::string>{"name\tsize", "a.txt\t6", "sub/b.txt\t1000"}));
  EXPECT_EQ(listed.err, "");

  const Outcome tested = Cli({"test", archive});
  EXPECT_EQ(tested.status, 0) << tested.err;
  EXPECT_EQ(tested.out, "tested 2 entries, 0 errors\n");
  EXPECT_EQ(tested.err, "");
}

// A bad entry is named on out with the reason and makes the status 1; a damaged archive and an
// archive that cannot be opened are one line on err (the latter from the library's exception).
TEST(CliInProcess, TestNamesBadEntriesAndErrors) {
  const std::string data = OVARUZ_TEST_DATA;
  const Outcome differs = Cli({"test", data + "/local-name-differs.zip"});
  EXPECT_EQ(differs.status, 1);
  EXPECT_EQ(differs.out,
            "d/: local header differs from the central directory: name \"D/\"\n"
            "f.txt: local header differs from the central directory: name \"F.txt\"\n"
            "tested 3 entries, 2 errors\n");

  const Outcome damaged = Cli({"test", data + "/truncated-last-entry.zip"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_EQ(damaged.err.rfind("archive damaged: ", 0), 0u) << damaged.err;

  TempDir t;
  WriteFile(t / "bad.zip", "garbage");
  const Outcome notZip = Cli({"test", t / "bad.zip"});
  EXPECT_EQ(notZip.status, 1);
  EXPECT_EQ(notZip.out, "");
  EXPECT_EQ(notZip.err, "ovaruz-cli: Not a valid zip file! (" + (t / "bad.zip") + ")\n");
}

// Wrong usage: status 2, the command and the reason on err with the hint, nothing on out; no
// command at all prints the usage on err.
TEST(CliInProcess, UsageErrors) {
  const Outcome sort = Cli({"list", "a.zip", "--sort", "sideways"});
  EXPECT_EQ(sort.status, 2);
  EXPECT_EQ(sort.out, "");
  EXPECT_EQ(sort.err,
            "ovaruz-cli list: unknown sort mode 'sideways'\nRun 'ovaruz-cli --help' for usage.\n");

  const Outcome password = Cli({"test", "a.zip", "--password="});
  EXPECT_EQ(password.status, 2);
  EXPECT_EQ(password.err,
            "ovaruz-cli test: --password is empty: give the password, or leave it out\n"
            "Run 'ovaruz-cli --help' for usage.\n");

  const Outcome none = Cli({});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, Cli({"--help"}).out);
}

// --home chooses the data folder for its call only: none is left behind for the next call. A
// data file that is not INI text stops the command with status 1 and one error line.
TEST(CliInProcess, HomeHoldsForOneCall) {
  TempDir first;
  TempDir second;
  WriteDataFolder(first.Path().string(), "First");
  WriteDataFolder(second.Path().string(), "Second");

  const Outcome fromFirst = Cli({"--home", first.Path().string(), "projects"});
  EXPECT_EQ(fromFirst.status, 0) << fromFirst.err;
  EXPECT_EQ(fromFirst.out, "First\tNone\t/backup/p.zip\tNone\tno schedule\n");
  const Outcome fromSecond = Cli({"--home=" + second.Path().string(), "projects"});
  EXPECT_EQ(fromSecond.out.rfind("Second\t", 0), 0u) << fromSecond.out;
  EXPECT_EQ(core::ProgramFolder().rfind(second.Path().string(), 0), std::string::npos);

  WriteFile(first / "log.txt", "[Log1]\nDate=\x01\n");
  const Outcome broken = Cli({"--home", first.Path().string(), "log"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out, "");
  EXPECT_EQ(broken.err.rfind("ovaruz-cli: Cannot read " + (first / "log.txt"), 0), 0u)
      << broken.err;
  EXPECT_NE(broken.err.find("it is left as it is\n"), std::string::npos) << broken.err;
  EXPECT_EQ(core::ProgramFolder().rfind(first.Path().string(), 0), std::string::npos);
}
