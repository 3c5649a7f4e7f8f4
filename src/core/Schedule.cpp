// The schedule model: due-time rules, the schedule table, the schedule text and the timer tick.
#include "core/Schedule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <utility>

#include "core/DateText.h"
#include "core/ProjectRecord.h"

namespace core {
namespace {

// Indexed by weekday number, 0 = Sunday to 6 = Saturday; ComputeDueTime compares these indices
// with DateTime::WeekDay().
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// The fallback time of day for DailyAt and the fixed time of day of Weekly.
constexpr std::int64_t kNoonSeconds = 12 * 3600;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Only spaces and tabs count as blanks; other whitespace is kept.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A decimal integer with an optional sign, surrounding blanks ignored; nothing when the text has
// another form or does not fit 64 bits.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Checked before each step so that value * 10 + 9 cannot pass the 64-bit maximum; a number
    // near that limit is refused rather than wrapped.
    if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// Expects v in 0..99; only FormatSecondsOfDay calls it, with hours, minutes and seconds of a day.
std::string TwoDigits(std::int64_t v) {
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// s is seconds since midnight: 45296 gives 45296 / 3600 = 12, 754 % 60 = 34 and 56, so "12:34:56".
std::string FormatSecondsOfDay(std::int64_t s) {
  return TwoDigits(s / 3600) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The unsigned char cast keeps std::tolower defined for bytes above 127.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Puts a flag back to its earlier value when the scope ends, however it ends.
class FlagRestorer {
 public:
  // The earlier value is saved before the flag is overwritten; copying is deleted so that only one
  // object ever restores the flag.
  FlagRestorer(bool& flag, bool during) : flag_(flag), saved_(flag) { flag_ = during; }
  ~FlagRestorer() { flag_ = saved_; }
  FlagRestorer(const FlagRestorer&) = delete;
  FlagRestorer& operator=(const FlagRestorer&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

// Any other value, including None and values outside the enumerators, is not scheduled.
bool IsScheduledMode(ScheduleMode scheduleMode) {
  return scheduleMode == ScheduleMode::DailyAt || scheduleMode == ScheduleMode::EveryMinutes ||
         scheduleMode == ScheduleMode::Weekly;
}

std::string_view WeekDayName(int weekDay) {
  if (weekDay < 0 || weekDay > 6) return {};
  return kDayNames[static_cast<std::size_t>(weekDay)];
}

// Up to three groups of one or two digits separated by colons. "7:05" gives {7, 5, 0} and 7 * 3600
// + 5 * 60 = 25500; a missing seconds part stays 0. "123:00", "7:", ":30" and a fourth group are
// refused.
std::optional<std::int64_t> ParseTimeOfDay(std::string_view text) {
  text = Trim(text);
  std::array<std::int64_t, 3> parts = {0, 0, 0};
  std::size_t count = 0;
  while (true) {
    if (count == parts.size()) return std::nullopt;
    std::size_t digits = 0;
    std::int64_t value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + (text[digits] - '0');
      ++digits;
      if (digits > 2) return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    parts[count++] = value;
    text.remove_prefix(digits);
    if (text.empty()) break;
    if (text.front() != ':') return std::nullopt;
    text.remove_prefix(1);
  }
  if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
  return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

// DailyAt and EveryMinutes always run, because DecideSchedule gives them fallbacks; Weekly runs
// only when a day matched.
bool EffectiveSchedule::Runs() const {
  return mode == ScheduleMode::DailyAt || mode == ScheduleMode::EveryMinutes ||
         (mode == ScheduleMode::Weekly && weekDay >= 0);
}

// For example, 5 minutes gives 300, DailyAt gives 86400 and Weekly gives 604800.
std::int64_t EffectiveSchedule::IntervalSeconds() const {
  if (!Runs()) return 0;
  if (mode == ScheduleMode::EveryMinutes) return std::int64_t{minutes} * 60;
  return mode == ScheduleMode::Weekly ? 7 * kSecondsPerDay : kSecondsPerDay;
}

// Only the three scheduled modes reach the assignment of s.mode; any other mode returns early, so
// its mode stays None.
EffectiveSchedule DecideSchedule(ScheduleMode scheduleMode, std::string_view value) {
  EffectiveSchedule s;
  switch (scheduleMode) {
    case ScheduleMode::DailyAt:
      // "25:00" or "abc" becomes noon.
      s.timeOfDay = ParseTimeOfDay(value).value_or(kNoonSeconds);
      break;
    case ScheduleMode::EveryMinutes:
      // Clamped while still 64-bit, so the cast to int cannot overflow: "1" becomes 2, "5000"
      // becomes 1000, and "abc" keeps the 60-minute default.
      if (const std::optional<std::int64_t> minutes = ParseInteger(value))
        s.minutes = static_cast<int>(
            std::clamp<std::int64_t>(*minutes, kMinScheduleMinutes, kMaxScheduleMinutes));
      break;
    case ScheduleMode::Weekly:
      // No match leaves weekDay at -1 while the mode is still Weekly, so Runs() is false and the
      // texts can say that no day was chosen.
      for (int d = 0; d < 7; ++d)
        if (EqualNoCase(kDayNames[static_cast<std::size_t>(d)], Trim(value))) s.weekDay = d;
      break;
    default:
      return s;
  }
  s.mode = scheduleMode;
  return s;
}

// A DailyAt time or a Weekly noon that has already passed today is not moved to the next day; it
// is due at once.
std::optional<ScheduleEntry> ComputeDueTime(std::string_view project, ScheduleMode scheduleMode,
                                            std::string_view value, const base::DateTime& now) {
  const EffectiveSchedule schedule = DecideSchedule(scheduleMode, value);
  if (!schedule.Runs()) return std::nullopt;
  const base::DateTime today = now.DatePart();
  ScheduleEntry entry;
  entry.project = std::string(project);
  entry.scheduleMode = scheduleMode;
  entry.scheduleParameter = std::string(value);
  entry.intervalSeconds = schedule.IntervalSeconds();
  switch (schedule.mode) {
    case ScheduleMode::DailyAt:
      entry.due = today.AddSeconds(schedule.timeOfDay);
      break;
    case ScheduleMode::EveryMinutes:
      entry.due = now.AddSeconds(entry.intervalSeconds);
      break;
    default: {
      int days = 0;
      while (today.AddDays(days).WeekDay() != schedule.weekDay) ++days;
      entry.due = today.AddDays(days).AddSeconds(kNoonSeconds);
      break;
    }
  }
  return entry;
}

bool IsProjectScheduled(const IniDocument& projectIni, std::string_view project) {
  const std::string section = ProjectSection(project);
  return DecideSchedule(ReadScheduleMode(projectIni, section),
                        projectIni.ReadString(section, kKeyStartTimeOrIncrease))
      .Runs();
}

// An empty previous table means no entry is kept, so every due time is computed at now.
ScheduleTable BuildScheduleTable(const std::vector<std::string>& projects,
                                 const IniDocument& projectIni, const base::DateTime& now) {
  return RebuildScheduleTable({}, projects, projectIni, now);
}

ScheduleTable RebuildScheduleTable(const ScheduleTable& previous,
                                   const std::vector<std::string>& projects,
                                   const IniDocument& projectIni, const base::DateTime& now) {
  // The first previous entry of each name, so that a rebuild stays linear in the list.
  std::unordered_map<std::string_view, const ScheduleEntry*> earlier;
  for (const ScheduleEntry& e : previous) earlier.emplace(e.project, &e);
  ScheduleTable table;
  for (const std::string& project : projects) {
    const std::string section = ProjectSection(project);
    const ScheduleMode mode = ReadScheduleMode(projectIni, section);
    // Entries for unscheduled modes are dropped; a Weekly mode without a day passes this check but
    // gets no entry from ComputeDueTime.
    if (!IsScheduledMode(mode)) continue;
    const std::string value = projectIni.ReadString(section, kKeyStartTimeOrIncrease);
    const auto kept = earlier.find(project);
    // The stored value is compared as text, so changing "7:00" to "07:00" counts as a change and
    // re-arms the project; an entry with no known mode is never kept.
    if (kept != earlier.end() && kept->second->scheduleMode == mode &&
        kept->second->scheduleParameter == value) {
      table.push_back(*kept->second);
    } else if (std::optional<ScheduleEntry> entry = ComputeDueTime(project, mode, value, now)) {
      table.push_back(std::move(*entry));
    }
  }
  return table;
}

std::string ScheduleText(ScheduleMode scheduleMode, std::string_view value) {
  const EffectiveSchedule s = DecideSchedule(scheduleMode, value);
  switch (s.mode) {
    case ScheduleMode::DailyAt:
      return "Daily once at " + FormatSecondsOfDay(s.timeOfDay);
    case ScheduleMode::EveryMinutes:
      return "Daily every " + std::to_string(s.minutes) + " minutes";
    case ScheduleMode::Weekly:
      // A weekly mode without a day still shows as weekly, with nothing after "on".
      return s.weekDay < 0 ? "Weekly every on"
                           : "Weekly every on " + std::string(WeekDayName(s.weekDay));
    default:
      return "None";
  }
}

std::unordered_map<std::string, base::DateTime> DueTimes(const ScheduleTable& table) {
  std::unordered_map<std::string, base::DateTime> due;
  // When a name appears twice, the first entry's due time wins.
  for (const ScheduleEntry& e : table) due.emplace(e.project, e.due);
  return due;
}

std::string NextRunText(const EffectiveSchedule& schedule, const std::optional<base::DateTime>& due,
                        bool schedulingEnabled, const base::DateTime& now) {
  // Checked first so that a weekly schedule without a day is not reported as "no schedule".
  if (schedule.mode == ScheduleMode::Weekly && !schedule.Runs()) return "no day chosen";
  if (!schedule.Runs() || !due) return "no schedule";
  if (!schedulingEnabled) return "scheduling off";
  // A due time equal to now counts as "due now", matching the strict comparison of the tick.
  return *due > now ? FormatDateAndTime(*due) : "due now";
}

bool TickMayRun(const TickGate& gate) {
  return gate.schedulingEnabled && !gate.editMode && !gate.runBusy;
}

std::vector<std::size_t> TakeDueEntries(ScheduleTable& table, const base::DateTime& now,
                                        const TickGate& gate) {
  std::vector<std::size_t> due;
  if (!TickMayRun(gate)) return due;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Each due entry advances by one interval only. An entry due at 08:00 every 120 s, seen at
    // 08:10, moves to 08:02 and is due again at the next tick.
    if (now > table[i].due) {
      table[i].due = table[i].due.AddSeconds(table[i].intervalSeconds);
      due.push_back(i);
    }
  }
  return due;
}

TickResult RunScheduleTick(ScheduleTable& table, const TickGate& gate,
                           const std::function<base::DateTime()>& clock,
                           const std::vector<std::string>& projects, bool& promptBeforeBackup,
                           const std::function<bool(const std::string& project)>& runProject) {
  TickResult result;
  if (!TickMayRun(gate)) return result;
  // The run may rebuild the table, so the loop stops at the smaller of the starting size and the
  // current size.
  const std::size_t count = table.size();
  // The run may rebuild the table; entries that no longer exist are not looked at.
  for (std::size_t i = 0; i < count && i < table.size(); ++i) {
    ScheduleEntry& entry = table[i];
    // The clock is read for each entry, so time spent by earlier runs in this tick counts.
    if (!(clock() > entry.due)) continue;
    // Advanced before the run, so a run that fails or throws does not leave the entry due at once
    // again.
    entry.due = entry.due.AddSeconds(entry.intervalSeconds);
    const auto listed = std::find_if(projects.begin(), projects.end(), [&](const std::string& p) {
      return EqualNoCase(p, entry.project);
    });
    if (listed == projects.end()) continue;
    const std::string name = *listed;
    result.ran.push_back(name);
    bool ok = false;
    {
      // The prompt stays suppressed only while this run lasts; the restorer puts it back even when
      // runProject throws.
      FlagRestorer noPrompt(promptBeforeBackup, false);
      ok = runProject(name);
    }
    // Later entries that are due have not been advanced, so they remain due and run at a later
    // tick.
    if (!ok) {
      result.stoppedByFailedRun = true;
      break;
    }
  }
  return result;
}

}  // namespace core
