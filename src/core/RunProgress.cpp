// The run's progress: the tracker, its wiring to the writer and the reader, and its texts.
#include "core/RunProgress.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "zip/TZipReader.h"
#include "zip/TZipWriter.h"

namespace core {

// Below 1024, whole bytes are printed, with negatives shown as 0; above that, binary units with
// about three significant digits are used. For example, 1536 becomes 1.5 and prints "1.50 KB", and
// 1023999 becomes 999.999 KB, which moves on to 0.977 and prints "0.98 MB".
std::string ByteAmountText(std::int64_t bytes) {
  if (bytes < 1024) {
    const std::int64_t n = std::max<std::int64_t>(bytes, 0);
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
  }
  static constexpr std::array<const char*, 5> kUnits = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // 999.5 and more would print as four digits: the next unit says it in three.
  while (value >= 999.5 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  // The bounds sit where rounding would add a digit: 9.996 with two decimals would print "10.00",
  // so it gets one decimal and prints "10.0".
  const int decimals = value < 9.995 ? 2 : value < 99.95 ? 1 : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, kUnits[unit]);
  return text;
}

std::string AmountDoneText(std::int64_t done, std::int64_t total) {
  return ByteAmountText(done) + " of " + ByteAmountText(total);
}

std::string TimeLeftText(std::optional<std::int64_t> seconds) {
  // An empty optional means no estimate yet, so the text is empty.
  if (!seconds) return {};
  const std::int64_t s = std::max<std::int64_t>(*seconds, 0);
  if (s < 10) return "a few seconds left";
  // Rounded up to five seconds, to the nearest minute above that: the estimate is no finer.
  if (s < 60) return "about " + std::to_string((s + 4) / 5 * 5) + " s left";
  // Rounded to the nearest minute: 89 s gives 1 min, and 3690 s gives 62 min, which prints "about
  // 1 h 2 min left".
  std::int64_t minutes = (s + 30) / 60;
  if (minutes < 60) return "about " + std::to_string(minutes) + " min left";
  const std::int64_t hours = minutes / 60;
  minutes %= 60;
  return "about " + std::to_string(hours) + " h" +
         (minutes ? " " + std::to_string(minutes) + " min" : std::string()) + " left";
}

ProgressTracker::ProgressTracker(std::function<void(const RunProgress&)> publish, SteadyClock clock)
    : publish_(std::move(publish)), clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point ProgressTracker::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

// All counters are reset, and the first state is published at once, whatever kInterval says, so
// the total shows before any event arrives.
void ProgressTracker::Start(std::int64_t totalBytes) {
  total_ = std::max<std::int64_t>(totalBytes, 0);
  finished_ = fileSize_ = fileDone_ = percentDone_ = 0;
  excluded_.store(0, std::memory_order_relaxed);
  file_.clear();
  started_ = published_ = Now();
  if (publish_) publish_(Current());
}

void ProgressTracker::BeginFile(const std::string& file, std::int64_t size) {
  file_ = file;
  fileSize_ = std::max<std::int64_t>(size, 0);
  fileDone_ = 0;
  Changed();
}

void ProgressTracker::FilePercent(int percent) {
  // The done bytes of the current file come from its size and percent: a size of 2000 at 37% gives
  // 740.
  fileDone_ = fileSize_ * std::clamp(percent, 0, 100) / 100;
  Changed();
}

void ProgressTracker::EndFile(const std::string& file, std::int64_t bytes) {
  if (!file.empty()) file_ = file;
  // The entry's bytes move into finished_ and the current file's share is cleared, so they are not
  // counted twice.
  finished_ += std::max<std::int64_t>(bytes, 0);
  fileSize_ = fileDone_ = 0;
  Changed();
}

void ProgressTracker::TotalPercent(int percent) {
  const std::int64_t total = std::max<std::int64_t>(total_ - excluded_.load(), 0);
  // Split so that totals near the limit of the type do not overflow.
  const int p = std::clamp(percent, 0, 100);
  // For a total of 12345 at 40%, this gives 123*40 + 45*40/100 = 4920 + 18 = 4938, the same as the
  // exact product.
  percentDone_ = total / 100 * p + total % 100 * p / 100;
  Changed();
}

RunProgress ProgressTracker::Current() const {
  RunProgress p;
  p.file = file_;
  p.bytesTotal = std::max<std::int64_t>(total_ - excluded_.load(std::memory_order_relaxed), 0);
  // The larger of the per-file count (writer events) and the reader's total percent is taken, then
  // capped at the total, which shrinks with each excluded entry.
  p.bytesDone = std::min(std::max(finished_ + fileDone_, percentDone_), p.bytesTotal);
  const auto elapsed = std::chrono::duration<double>(Now() - started_).count();
  // The estimate waits until kSettleTime has passed and at least 1% is done. It then scales the
  // elapsed time by the share still left: 25 of 100 MB done after 20 s gives 75*20/25 = 60 s.
  const bool settled = elapsed >= static_cast<double>(kSettleTime.count()) && p.bytesDone > 0 &&
                       p.bytesDone >= p.bytesTotal / 100;
  if (settled) {
    const double left = static_cast<double>(p.bytesTotal - p.bytesDone) * elapsed /
                        static_cast<double>(p.bytesDone);
    p.secondsLeft = static_cast<std::int64_t>(left + 0.5);
  }
  return p;
}

void ProgressTracker::Changed() {
  const auto now = Now();
  // A change within kInterval of the last publish is dropped, and the next change after the
  // interval publishes the state as it then stands.
  if (now - published_ < kInterval) return;
  published_ = now;
  if (publish_) publish_(Current());
}

void FollowWriter(zip::TZipWriter& writer, ProgressTracker& tracker) {
  // Each wrapper updates the tracker and then calls the handler already installed, so handlers set
  // after this call replace the wrapper. The tracker is held by reference and must outlive the
  // writer's events.
  writer.OnStartZipInfo = [&tracker, next = writer.OnStartZipInfo](
                              zip::TZipWriter& w, int files, std::int64_t bytes,
                              zip::TEndCentral& end, bool& stop) {
    tracker.Start(bytes);
    if (next) next(w, files, bytes, end, stop);
  };
  writer.OnStartZip = [&tracker, next = writer.OnStartZip](zip::TZipWriter& w,
                                                           const std::string& name,
                                                           zip::TZipHeaderInfo& entry, bool& skip) {
    tracker.BeginFile(name, entry.UncompressedSize);
    if (next) next(w, name, entry, skip);
  };
  writer.OnFilePercentDone = [&tracker, next = writer.OnFilePercentDone](zip::TZipReader& r,
                                                                         int percent) {
    tracker.FilePercent(percent);
    if (next) next(r, percent);
  };
  writer.OnEndZip = [&tracker, next = writer.OnEndZip](zip::TZipWriter& w, const std::string& name,
                                                       std::int64_t size, std::int64_t packed,
                                                       std::int64_t zipSize) {
    // The empty name keeps the file name that OnStartZip set.
    tracker.EndFile({}, size);
    if (next) next(w, name, size, packed, zipSize);
  };
}

void FollowReader(zip::TZipReader& reader, ProgressTracker& tracker) {
  reader.OnStartUnZipInfo = [&tracker, next = reader.OnStartUnZipInfo](
                                zip::TZipReader& r, int files, std::int64_t bytes, bool& stop) {
    tracker.Start(bytes);
    if (next) next(r, files, bytes, stop);
  };
  reader.OnTotalPercentDone = [&tracker, next = reader.OnTotalPercentDone](zip::TZipReader& r,
                                                                           int percent) {
    tracker.TotalPercent(percent);
    if (next) next(r, percent);
  };
  reader.OnEndUnZip = [&tracker, next = reader.OnEndUnZip](zip::TZipReader& r, int index,
                                                           const std::string& name) {
    // The size is looked up through the entry index, since the event gives only the index and
    // name.
    tracker.EndFile(name, r.Entry(index).UncompressedSize);
    if (next) next(r, index, name);
  };
  // An entry given up leaves the reader's total, as it leaves the tracker's.
  reader.OnSkippingFile = [&tracker, next = reader.OnSkippingFile](
                              zip::TZipReader& r, zip::TSkipReason reason, const std::string& name,
                              int index, bool& retry) {
    // An index outside the entries excludes nothing. Otherwise the skipped entry's size leaves the
    // total, so the percent and time left refer only to the work that remains.
    if (index >= 0 && index < r.EntryCount()) tracker.Exclude(r.Entry(index).UncompressedSize);
    if (next) next(r, reason, name, index, retry);
  };
}

}  // namespace core
