// The progress of a run: its texts, the tracker's pacing and estimate on an injected clock, and
// what a backup and a restore publish of their files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/BackupRun.h"
#include "core/RestoreRun.h"
#include "core/RunProgress.h"
#include "zip/TZipReader.h"

using testsupport::TempDir;
using testsupport::WriteFile;
using namespace std::chrono_literals;

namespace {

struct SilentPrompts : core::RunPrompts {
  std::vector<std::string> errors;
  bool AskYesNo(const std::string&, core::QuestionKind) override { return true; }
  void ShowInformation(const std::string&) override {}
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowTimedMessage(const std::string&, core::MessageKind, int) override {}
};

// A steady clock that moves only when told to.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  core::SteadyClock Fn() {
    return [this] { return now; };
  }
};

}  // namespace

TEST(RunProgress, Texts) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } amounts[] = {
      {-5, "0 bytes"},         {1, "1 byte"},
      {1023, "1023 bytes"},    {1024, "1.00 KB"},
      {12697, "12.4 KB"},      {13002342, "12.4 MB"},
      {315621376, "301 MB"},   {1023 * 1024, "1.00 MB"},
      {1320702444, "1.23 GB"}, {std::int64_t{5} << 50, "5.00 PB"},
  };
  for (const auto& a : amounts) EXPECT_EQ(core::ByteAmountText(a.bytes), a.text) << a.bytes;
  EXPECT_EQ(core::AmountDoneText(13002342, 315621376), "12.4 MB of 301 MB");

  const struct {
    std::optional<std::int64_t> seconds;
    const char* text;
  } times[] = {
      {std::nullopt, ""},          {0, "a few seconds left"}, {9, "a few seconds left"},
      {41, "about 45 s left"},     {89, "about 1 min left"},  {131, "about 2 min left"},
      {3569, "about 59 min left"}, {3600, "about 1 h left"},  {4830, "about 1 h 21 min left"},
  };
  for (const auto& t : times)
    EXPECT_EQ(core::TimeLeftText(t.seconds), t.text) << t.seconds.value_or(-1);
}

// Published at the start, then at most once per interval; files left out shrink the total; no
// estimate before the run has settled, then the rest at the rate so far.
TEST(RunProgress, TrackerPacesAndEstimates) {
  FakeClock clock;
  std::vector<core::RunProgress> seen;
  core::ProgressTracker t([&](const core::RunProgress& p) { seen.push_back(p); }, clock.Fn());
  t.Start(1000);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].bytesTotal, 1000);
  EXPECT_EQ(seen[0].bytesDone, 0);

  clock.now += 10ms;
  t.BeginFile("/src/a", 600);
  t.FilePercent(50);
  EXPECT_EQ(seen.size(), 1u) << "within the interval";
  clock.now += core::ProgressTracker::kInterval;
  t.FilePercent(50);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].file, "/src/a");
  EXPECT_EQ(seen[1].bytesDone, 300);
  EXPECT_FALSE(seen[1].secondsLeft);

  t.Exclude(200);
  clock.now = std::chrono::steady_clock::time_point{} + 3s;
  t.EndFile({}, 600);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].bytesTotal, 800);
  EXPECT_EQ(seen[2].bytesDone, 600);
  EXPECT_EQ(seen[2].secondsLeft, 1) << "200 bytes at 200 a second";

  // The library's own count can be ahead of the files finished; neither passes the total.
  clock.now += 1s;
  t.TotalPercent(90);
  EXPECT_EQ(seen.back().bytesDone, 720);
  clock.now += 1s;
  t.EndFile("/dest/b", 5000);
  EXPECT_EQ(seen.back().file, "/dest/b");
  EXPECT_EQ(seen.back().bytesDone, 800);
  EXPECT_EQ(seen.back().secondsLeft, 0);
}

// A backup publishes the files it stores; those the newer-files filter leaves out leave the
// total. A restore of that archive publishes the files it writes. Done never goes back.
TEST(RunProgress, BackupAndRestorePublishTheirFiles) {
  TempDir dir;
  WriteFile(dir / "src/old.txt", std::string(5000, 'o'));
  WriteFile(dir / "src/new1.txt", std::string(3000, 'n'));
  WriteFile(dir / "src/new2.bin", std::string(9 << 20, 'b'));  // streamed, not read whole
  const auto old = std::filesystem::last_write_time(dir / "src/old.txt");
  std::filesystem::last_write_time(dir / "src/old.txt", old - std::chrono::hours(48));
  const std::int64_t stored = 3000 + (9 << 20);

  FakeClock clock;
  std::vector<core::RunProgress> seen;
  core::RunHooks hooks;
  hooks.steadyClock = [&] { return clock.now += 1s; };
  hooks.runProgress = [&](const core::RunProgress& p) { seen.push_back(p); };
  auto checkSeen = [&](std::int64_t total) {
    ASSERT_GE(seen.size(), 3u);
    for (std::size_t i = 1; i < seen.size(); ++i)
      EXPECT_GE(seen[i].bytesDone, seen[i - 1].bytesDone);
    EXPECT_EQ(seen.back().bytesTotal, total);
    EXPECT_EQ(seen.back().bytesDone, total);
    EXPECT_TRUE(seen.back().secondsLeft);
  };

  core::DataFolder folder{dir / "home"};
  core::GlobalSettings settings;
  core::ProjectForm form;
  form.prefix = "p";
  form.suffix = core::ArchiveSuffix::None;
  form.currentSavePath = dir / "out/";
  form.sources = {dir / "src/*.*"};
  form.includeSubfolders = false;
  form.usePassword = false;
  form.onlyNewerFiles = true;
  form.newerThan = base::DateTime::Now().AddSeconds(-3600);
  core::ComposeArchivePath(form, settings, base::DateTime::Now());
  SilentPrompts prompts;
  const core::BackupResult backup = core::RunBackup(folder, "Proj", settings, form, prompts, hooks);
  ASSERT_EQ(backup.outcome, core::BackupOutcome::Succeeded) << backup.message;
  EXPECT_EQ(backup.fileCount, 2);
  EXPECT_EQ(seen.front().bytesTotal, stored + 5000) << "as found, before the filter";
  checkSeen(stored);
  std::set<std::string> files;
  for (const core::RunProgress& p : seen) files.insert(p.file);
  EXPECT_EQ(files, (std::set<std::string>{"", dir / "src/new1.txt", dir / "src/new2.bin"}));

  seen.clear();
  zip::TZipReader reader;
  core::RestoreOptions options;
  options.extractTo = dir / "dest";
  options.useOriginalFolder = false;
  const core::RestoreResult restore = core::RunRestore(folder, 50, "Proj", backup.archivePath,
                                                       options, false, reader, prompts, hooks);
  ASSERT_EQ(restore.outcome, core::RestoreOutcome::Succeeded) << restore.message;
  checkSeen(stored);
  EXPECT_EQ(seen.back().file.rfind(dir / "dest/new", 0), 0u) << seen.back().file;
  EXPECT_TRUE(prompts.errors.empty());
}
