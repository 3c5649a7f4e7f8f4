// The restore run on archives that are not whole: what can be recovered is restored, and the run
// is reported and logged as failed, with the damage and each failed entry's reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RecordingPrompts.h"
#include "TestSupport.h"
#include "core/ActivityLog.h"
#include "core/RestoreRun.h"
#include "zip/TZipReader.h"

using testsupport::TempDir;

namespace {

using testsupport::RecordingPrompts;

std::vector<std::string> Texts(const std::vector<zip::TEntryProblem>& problems) {
  std::vector<std::string> texts;
  for (const auto& p : problems) texts.push_back(p.name + ": " + p.reason);
  return texts;
}

}  // namespace

TEST(RestoreRun, DamagedArchivesRestoreWhatIsWholeAndFail) {
  struct Case {
    const char* file;
    std::vector<std::string> restored;
    std::vector<std::string> damage;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"truncated-last-entry.zip",
       {"a.txt", "b.txt"},
       {"central directory missing, 2 entries recovered from local headers",
        "last entry cut short: c.bin"},
       {}},
      {"eocd-count-low.zip",
       {"a.txt", "b.txt", "c.bin"},
       {"end record counts 2 entries, central directory holds 3"},
       {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    core::DataFolder folder{dir / "home"};
    RecordingPrompts prompts;
    core::RunHooks hooks;
    zip::TZipReader reader;
    core::RestoreOptions options;
    options.extractTo = dir / "dest";
    options.password = "letmein";
    const std::string archive = std::string(OVARUZ_TEST_DATA) + "/" + c.file;
    const core::RestoreResult result =
        core::RunRestore(folder, 50, "Proj", archive, options, false, reader, prompts, hooks);

    EXPECT_EQ(result.outcome, core::RestoreOutcome::Failed) << c.file;
    EXPECT_EQ(result.damage, c.damage) << c.file;
    EXPECT_EQ(Texts(result.problems), c.problems) << c.file;
    EXPECT_EQ(result.failedEntries, static_cast<int>(c.problems.size())) << c.file;
    EXPECT_EQ(result.extracted, static_cast<int>(c.restored.size())) << c.file;
    for (const std::string& name : c.restored)
      EXPECT_TRUE(std::filesystem::exists(dir / ("dest/" + name))) << c.file << ": " << name;
    // Failed, and not for a password: no password message, no error report.
    EXPECT_EQ(prompts.seen, std::vector<std::string>{"timed:Restore files fails!"}) << c.file;
    const core::ActivityLog log = core::LoadLog(folder, 50);
    ASSERT_EQ(log.rows.size(), 1u) << c.file;
    EXPECT_EQ(log.rows[0].operate, core::kOperateRestore);
    EXPECT_EQ(log.rows[0].status, core::kStatusFails) << c.file;
  }
}
