// RunProgress: what a running backup or restore is doing (the file, the bytes done of the total,
// the time left), the tracker that the archive writer's and reader's events feed, and the texts
// the status area shows.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zip {
class TZipReader;
class TZipWriter;
}  // namespace zip

namespace core {

// One look at a running backup or restore.
struct RunProgress {
  std::string file;             // the file being stored, or the one restored last; empty at first
  std::int64_t bytesDone = 0;   // never more than bytesTotal
  std::int64_t bytesTotal = 0;  // of the files the run stores or restores
  std::optional<std::int64_t> secondsLeft;  // none until an estimate is sensible
};

// An amount of bytes with three significant digits in units of 1024: "512 bytes", "12.4 MB",
// "301 MB", "1.23 GB".
std::string ByteAmountText(std::int64_t bytes);

// "12.4 MB of 301 MB".
std::string AmountDoneText(std::int64_t done, std::int64_t total);

// The time left in words: "a few seconds left", "about 40 s left", "about 2 min left",
// "about 1 h 20 min left"; empty without an estimate.
std::string TimeLeftText(std::optional<std::int64_t> seconds);

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// Follows one run from the archive library's events and hands a RunProgress to publish: at the
// start, then at most once per interval, so that a run of many small files is not slowed by
// showing each one. Every member is called on the thread that runs the archive library, except
// Exclude.
class ProgressTracker {
 public:
  static constexpr std::chrono::milliseconds kInterval{100};
  // No estimate before this much of the run has passed, nor before a hundredth of the bytes is
  // done: early rates swing too much to be worth showing.
  static constexpr std::chrono::seconds kSettleTime{3};

  // clock: empty for the system's steady clock.
  explicit ProgressTracker(std::function<void(const RunProgress&)> publish, SteadyClock clock = {});

  // A run of totalBytes begins; publishes at once.
  void Start(std::int64_t totalBytes);
  // The run takes on file, of size bytes (a folder: 0).
  void BeginFile(const std::string& file, std::int64_t size);
  // The current file is percent done.
  void FilePercent(int percent);
  // A file of bytes is finished; file names it when the run names files only at their end.
  void EndFile(const std::string& file, std::int64_t bytes);
  // The whole run is percent done, as the archive library counts it.
  void TotalPercent(int percent);
  // bytes of the total will not be done after all (a file the run declined or skipped). Safe to
  // call from any thread.
  void Exclude(std::int64_t bytes) { excluded_.fetch_add(bytes, std::memory_order_relaxed); }

  // What the run has done so far.
  RunProgress Current() const;

 private:
  std::chrono::steady_clock::time_point Now() const;
  void Changed();

  std::function<void(const RunProgress&)> publish_;
  SteadyClock clock_;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point published_{};
  std::string file_;
  std::int64_t total_ = 0;
  std::int64_t finished_ = 0;     // bytes of the files finished
  std::int64_t fileSize_ = 0;     // of the current file
  std::int64_t fileDone_ = 0;     // of the current file
  std::int64_t percentDone_ = 0;  // the library's own percentage, in bytes
  std::atomic<std::int64_t> excluded_{0};
};

// Feeds tracker from the writer's OnStartZipInfo, OnStartZip, OnFilePercentDone and OnEndZip,
// calling the handlers that were set before after it. Files that writer.AcceptFile declines must be
// handed to tracker.Exclude by that handler.
void FollowWriter(zip::TZipWriter& writer, ProgressTracker& tracker);

// Feeds tracker from the reader's OnStartUnZipInfo, OnTotalPercentDone, OnEndUnZip and
// OnSkippingFile, calling the handlers that were set before after it. No handler of OnStartUnZip
// is set: it would make the reader finish its queued entries one by one.
void FollowReader(zip::TZipReader& reader, ProgressTracker& tracker);

}  // namespace core
