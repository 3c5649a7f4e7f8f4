// The restore run on archives that are not whole: what can be recovered is restored, and the run
// is reported and logged as failed, with the damage and each failed entry's reason. A cancelled
// restore fails too, keeping what it restored and leaving no partial file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "RecordingPrompts.h"
#include "TestSupport.h"
#include "core/ActivityLog.h"
#include "core/RestoreRun.h"
#include "zip/TZipReader.h"
#include "zip/TZipWriter.h"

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
    EXPECT_EQ(prompts.seen,
              std::vector<std::string>{"timed:Restore files fails!\rProject Name: 'Proj'\r"
                                       "Filename:     '" +
                                       archive + "'\rRestored to:  '" + (dir / "dest") +
                                       "'\rEntries:      " + std::to_string(c.restored.size()) +
                                       " restored, 0 skipped, 0 failed"})
        << c.file;
    const core::ActivityLog log = core::LoadLog(folder, 50);
    ASSERT_EQ(log.rows.size(), 1u) << c.file;
    EXPECT_EQ(log.rows[0].operate, core::kOperateRestore);
    EXPECT_EQ(log.rows[0].status, core::kStatusFails) << c.file;
    EXPECT_TRUE(log.rows[0].information.ends_with("Kb  " + c.damage.front()))
        << log.rows[0].information;
  }
}

// A cancel in the middle of an entry streamed chunk by chunk, or among small entries extracted on
// worker threads, ends the restore at once: it fails and is logged "Fails", the entries restored
// before it stay whole, the one it stopped leaves nothing behind, and the message counts them.
TEST(RestoreRun, ACancelledRestoreFailsKeepsWhatItRestoredAndLeavesNoPartialFile) {
  struct Case {
    const char* what;
    int smallFiles;
    bool largeFile;
    int cancelAtPump;
  } cases[] = {
      {"in the middle of one large entry", 0, true, 60},
      {"among many small entries", 400, false, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::map<std::string, std::string> sources;
    if (c.largeFile) {
      std::string large(12 << 20, 'a');
      for (std::size_t i = 0, x = 1; i < large.size(); ++i, x = x * 1103515245 + 12345)
        large[i] = static_cast<char>('a' + (x >> 16) % 16);
      sources["large.txt"] = large;
    }
    for (int i = 0; i < c.smallFiles; ++i)
      sources["s" + std::to_string(i) + ".txt"] = std::string(1000 + i, 's');
    zip::TZipWriter writer;
    writer.SetZipName(dir / "a.zip");
    writer.SetStorePaths(false);
    for (const auto& [name, bytes] : sources) {
      testsupport::WriteFile(dir / ("src/" + name), bytes);
      writer.FilesList.push_back(dir / ("src/" + name));
    }
    ASSERT_EQ(writer.Zip(), static_cast<int>(sources.size()));

    core::DataFolder folder{dir / "home"};
    RecordingPrompts prompts;
    core::RunHooks hooks;
    int pumps = 0;
    bool partialAtCancel = false;
    hooks.processMessages = [&] {
      if (++pumps != c.cancelAtPump || !std::filesystem::exists(dir / "dest")) return;
      for (const auto& e : std::filesystem::directory_iterator(dir / "dest"))
        if (!sources.count(e.path().filename())) partialAtCancel = true;
    };
    hooks.cancelRequested = [&] { return pumps >= c.cancelAtPump; };
    zip::TZipReader reader;
    core::RestoreOptions options;
    options.extractTo = dir / "dest";
    const core::RestoreResult result =
        core::RunRestore(folder, 50, "Proj", dir / "a.zip", options, false, reader, prompts, hooks);

    EXPECT_EQ(result.outcome, core::RestoreOutcome::Failed);
    EXPECT_EQ(result.message, "User canceled Zip operation");
    // The large entry was half written then; among small entries the workers may have had some
    // written too.
    if (c.largeFile) {
      EXPECT_TRUE(partialAtCancel);
    }
    int restored = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "dest")) {
      const std::string name = e.path().filename();
      ASSERT_TRUE(sources.count(name)) << "left behind: " << name;
      EXPECT_EQ(testsupport::ReadFile(e.path()), sources[name]) << name;
      ++restored;
    }
    EXPECT_EQ(result.extracted, restored);
    if (c.smallFiles) {
      EXPECT_GT(restored, 0);
      EXPECT_LT(restored, c.smallFiles);
    }
    ASSERT_EQ(prompts.seen.size(), 2u);
    EXPECT_EQ(prompts.seen[0],
              "timed:Restore files fails!\rProject Name: 'Proj'\r"
              "Filename:     '" +
                  (dir / "a.zip") + "'\rRestored to:  '" + (dir / "dest") +
                  "'\rEntries:      " + std::to_string(restored) + " restored, 0 skipped, " +
                  std::to_string(result.failedEntries) + " failed");
    EXPECT_EQ(prompts.seen[1], "error:User canceled Zip operation");
    const core::ActivityLog log = core::LoadLog(folder, 50);
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].status, core::kStatusFails);
  }
}
