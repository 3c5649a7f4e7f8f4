// The schedule model: the one decision of the schedule a project's stored keys give, the due-time
// rules of the four schedule modes, the schedule table built from the project list, the texts
// that describe a schedule and a project's next run, and the timer tick that runs due projects
// one after another. Every function takes the clock as a value; none reads it itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/DateTime.h"
#include "core/IniDocument.h"
#include "core/ProjectRecord.h"

namespace core {

inline constexpr std::int64_t kSecondsPerDay = 86400;

// One entry of the schedule table (tautobackup).
struct ScheduleEntry {
  std::string project;               // the name as listed in the project box
  base::DateTime due;                // when the project next runs
  std::int64_t intervalSeconds = 0;  // added to due after each run; always at least 120
  // The schedule inputs the entry was computed from (BackupMode, StartTime_or_Increase): a
  // rebuild keeps the entry while they stay the same. Nothing: not known, never kept.
  std::optional<ScheduleMode> scheduleMode = {};
  std::string scheduleParameter = {};

  friend bool operator==(const ScheduleEntry&, const ScheduleEntry&) = default;
};

using ScheduleTable = std::vector<ScheduleEntry>;

// True when the mode schedules a project: 0, 1 or 2. Mode 3 and any value outside 0..3 are None.
bool IsScheduledMode(ScheduleMode scheduleMode);

// The English name of a weekday, 0 = "Sunday" to 6 = "Saturday"; empty outside 0..6.
std::string_view WeekDayName(int weekDay);

// A time of day "H:m" or "H:m:s" (one or two digits each, surrounding blanks ignored), as seconds
// since midnight; nothing when the text has another form or names no real time (24:00, 12:60).
std::optional<std::int64_t> ParseTimeOfDay(std::string_view text);

// The range of minutes the Backup tab's "Daily every" box offers, and what a stored count that is
// not a whole number becomes.
inline constexpr int kMinScheduleMinutes = 2;
inline constexpr int kMaxScheduleMinutes = 1000;
inline constexpr int kFallbackScheduleMinutes = 60;

// The schedule a project has, decided once from its stored BackupMode and StartTime_or_Increase:
// the Backup tab shows it, `projects` prints it, and the timers run it, so what is shown is what
// runs. Every stored value becomes one the editor can show:
//  DailyAt: the time of day "H:m[:s]"; anything else is 12:00:00.
//  EveryMinutes: a whole number of minutes brought into kMinScheduleMinutes ..
//    kMaxScheduleMinutes (1 becomes 2, a day or more 1000); anything else is
//    kFallbackScheduleMinutes.
//  Weekly: the day whose English name equals the value without regard to case and surrounding
//    blanks, at 12:00:00; no such day: no day, and the project does not run.
//  A mode outside 0..2 is None: the project does not run.
struct EffectiveSchedule {
  ScheduleMode mode = ScheduleMode::None;
  std::int64_t timeOfDay = 12 * 3600;      // DailyAt: seconds since midnight
  int minutes = kFallbackScheduleMinutes;  // EveryMinutes
  int weekDay = -1;                        // Weekly: 0 = Sunday .. 6; -1: none

  // True when the schedule makes the project run.
  bool Runs() const;
  // The time between two runs (0 when it does not run).
  std::int64_t IntervalSeconds() const;
};

// The effective schedule of a project's stored keys, by the rules above.
EffectiveSchedule DecideSchedule(ScheduleMode scheduleMode, std::string_view value);

// The first due time and interval of a project with the given mode and StartTime_or_Increase
// value, computed at now from DecideSchedule; nothing when that schedule does not run.
//  DailyAt: today at its time (a time already passed is due at once), every day.
//  EveryMinutes: now + its minutes, every so many minutes.
//  Weekly: the first of today .. today + 6 days that is its day, at 12:00:00; every 7 days.
std::optional<ScheduleEntry> ComputeDueTime(std::string_view project, ScheduleMode scheduleMode,
                                            std::string_view value, const base::DateTime& now);

// True when the project's record in project.ini has a schedule that runs (DecideSchedule). This
// is the schedule mark of the project box and the tray submenu.
bool IsProjectScheduled(const IniDocument& projectIni, std::string_view project);

// The schedule table: one entry per project of the list (in list order, which is the project
// box's sorted order) whose record has a scheduled mode, with due times computed at now. An
// empty table means the schedule timer is off.
ScheduleTable BuildScheduleTable(const std::vector<std::string>& projects,
                                 const IniDocument& projectIni, const base::DateTime& now);

// The schedule table after a change of the project list or records, built as BuildScheduleTable
// does except that a project with an entry in previous (same listed name, compared exactly) whose
// mode and StartTime_or_Increase value are unchanged keeps that entry's due time and interval:
// saving, copying or renaming one project never re-arms the others, so a project that already
// ran today is not run again. New projects, renamed ones and those whose schedule changed get a
// due time computed at now; projects no longer listed or scheduled are dropped.
ScheduleTable RebuildScheduleTable(const ScheduleTable& previous,
                                   const std::vector<std::string>& projects,
                                   const IniDocument& projectIni, const base::DateTime& now);

// The text that describes a schedule (DecideSchedule) as the Backup tab shows it: "None";
// "Daily once at HH:mm:ss"; "Daily every N minutes"; "Weekly every on Day" (no day after "on"
// when there is none).
std::string ScheduleText(ScheduleMode scheduleMode, std::string_view value);

// The due time of each project in the table, by its listed name.
std::unordered_map<std::string, base::DateTime> DueTimes(const ScheduleTable& table);

// When a project runs next, as text: "no schedule" when its schedule is None, "no day chosen"
// when it is weekly without a day, "scheduling off" while the global switch is off; else its due
// time ("yyyy-mm-dd HH:mm:ss"), or "due now" when that is not later than now (it runs at the next
// tick). due is the project's entry in the schedule table (nothing: "no schedule").
std::string NextRunText(const EffectiveSchedule& schedule, const std::optional<base::DateTime>& due,
                        bool schedulingEnabled, const base::DateTime& now);

// What the timer tick looks at besides the table.
struct TickGate {
  bool schedulingEnabled = true;  // the global switch is down
  bool editMode = false;          // a project is being edited
  bool runBusy = false;           // a backup or restore is running
};

// The tick's three checks: scheduling on, not in edit mode, no run going on.
bool TickMayRun(const TickGate& gate);

// For a tick in which every due project runs: when the gate allows, the indices (in table order)
// of the entries whose due time now is strictly later than, each advanced by exactly one interval.
// Nothing is changed when the gate stops the tick.
std::vector<std::size_t> TakeDueEntries(ScheduleTable& table, const base::DateTime& now,
                                        const TickGate& gate);

// What one tick did.
struct TickResult {
  std::vector<std::string> ran;     // listed names handed to the run, in order
  bool stoppedByFailedRun = false;  // a run reported a failed validation and ended the tick
};

// Runs one timer tick. When the gate allows, goes through the entries present at the start, in
// table order; an entry is due when clock() is strictly later than its due time. A due entry is
// first advanced by one interval, then its project is looked up in projects (without regard to
// case; not listed: skipped), and runProject is called with the listed name while
// promptBeforeBackup is false; the prompt setting is put back afterwards however the run ends,
// an exception included (the exception then leaves the tick). A run that returns false (failed
// validation) ends the tick: later entries wait for the next tick.
TickResult RunScheduleTick(ScheduleTable& table, const TickGate& gate,
                           const std::function<base::DateTime()>& clock,
                           const std::vector<std::string>& projects, bool& promptBeforeBackup,
                           const std::function<bool(const std::string& project)>& runProject);

}  // namespace core
