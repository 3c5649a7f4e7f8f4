// Tests of the schedule model: due times of every mode and fallback, the one decision that makes
// what the Backup tab shows what the timer runs, the next-run text, the table built from the
// project list, the schedule text, and the timer tick with an injected clock (strictly later, one
// interval per tick, table order, the three checks, the prompt setting around each run), and the
// rebuild that keeps unchanged schedules.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "core/IniDocument.h"
#include "core/Schedule.h"
#include "core/ScheduleInputs.h"

namespace core {
namespace {

// A stored BackupMode number, in range or not.
ScheduleMode Mode(int stored) {
  // Casts the stored number without any range check, so values such as -1, 7 or 99 reach the code
  // under test exactly as a project file could hold them.
  return static_cast<ScheduleMode>(stored);
}

using Names = std::vector<std::string>;

using testsupport::At;

// A Tuesday afternoon.
const base::DateTime kNow = At(2024, 3, 5, 15, 0, 0);
// Seconds in one day: the interval of a daily entry, and seven times it is the interval of a
// weekly one.
constexpr std::int64_t kDay = 86400;

// ---- due times ----

TEST(ScheduleDueTime, EveryModeAndFallback) {
  // One stored schedule (mode number and text) with the due time and interval expected from it at
  // kNow.
  struct Case {
    int mode;
    const char* value;
    base::DateTime due;
    std::int64_t interval;
  };
  // Worked examples at 15:00: "90" gives 15:00 + 5400 s = 16:30; "1440" is brought down to 1000
  // minutes, so 15:00 + 16 h 40 min = 07:40 the next day; text that is not a number falls back to
  // 60 minutes (16:00); an unreadable time of day falls back to noon; Monday seen from Tuesday the
  // 5th is the 11th.
  const Case cases[] = {
      // daily at a time: today, even when already passed
      {0, "09:00:00", At(2024, 3, 5, 9), kDay},
      {0, "23:59:59", At(2024, 3, 5, 23, 59, 59), kDay},
      {0, "7:5", At(2024, 3, 5, 7, 5), kDay},
      {0, "", At(2024, 3, 5, 12), kDay},
      {0, "24:00:00", At(2024, 3, 5, 12), kDay},
      {0, "9 o'clock", At(2024, 3, 5, 12), kDay},
      {0, "12:60", At(2024, 3, 5, 12), kDay},
      // every N minutes: from now; counts the editor cannot show are brought into 2..1000
      {1, "90", At(2024, 3, 5, 16, 30), 90 * 60},
      {1, "2", At(2024, 3, 5, 15, 2), 120},
      {1, "1", At(2024, 3, 5, 15, 2), 120},
      {1, "0", At(2024, 3, 5, 15, 2), 120},
      {1, "-5", At(2024, 3, 5, 15, 2), 120},
      {1, "1000", At(2024, 3, 6, 7, 40), 1000 * 60},
      {1, "1440", At(2024, 3, 6, 7, 40), 1000 * 60},
      {1, "ten", At(2024, 3, 5, 16), 3600},
      {1, "", At(2024, 3, 5, 16), 3600},
      // weekly: nearest day from today on, at noon; names match without regard to case
      {2, "Tuesday", At(2024, 3, 5, 12), 7 * kDay},
      {2, "Wednesday", At(2024, 3, 6, 12), 7 * kDay},
      {2, "Monday", At(2024, 3, 11, 12), 7 * kDay},
      {2, "Sunday", At(2024, 3, 10, 12), 7 * kDay},
      {2, " monday ", At(2024, 3, 11, 12), 7 * kDay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " '" + c.value + "'");
    // Every case uses the same kNow, so the expected due times above are fixed.
    const auto entry = ComputeDueTime("P", Mode(c.mode), c.value, kNow);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->project, "P");
    EXPECT_EQ(entry->due, c.due);
    EXPECT_EQ(entry->intervalSeconds, c.interval);
  }
}

// A weekly day that is today gives today's noon both before and after noon; the due time is not
// pushed a week ahead when it has passed.
TEST(ScheduleDueTime, WeeklyTodayBeforeAndAfterNoon) {
  EXPECT_EQ(ComputeDueTime("P", ScheduleMode::Weekly, "Tuesday", At(2024, 3, 5, 11))->due,
            At(2024, 3, 5, 12));
  EXPECT_EQ(ComputeDueTime("P", ScheduleMode::Weekly, "Tuesday", At(2024, 3, 5, 13))->due,
            At(2024, 3, 5, 12));
}

TEST(ScheduleDueTime, NoneAndOutOfRangeModesAreNotScheduled) {
  // Mode 3 and numbers outside the known modes neither count as scheduled nor produce an entry.
  for (int mode : {3, -1, 4, 99}) {
    EXPECT_FALSE(IsScheduledMode(Mode(mode))) << mode;
    EXPECT_FALSE(ComputeDueTime("P", Mode(mode), "09:00:00", kNow).has_value()) << mode;
  }
  // A weekly schedule without a day shows no day and never runs.
  for (const char* day : {"", "Someday"})
    EXPECT_FALSE(ComputeDueTime("P", ScheduleMode::Weekly, day, kNow).has_value()) << day;
}

// What the Backup tab shows of a stored schedule (its inputs and its text) is what the timer
// runs, whatever the stored value.
TEST(ScheduleDecision, WhatIsShownIsWhatRuns) {
  // Per mode, these cover valid values, values that fall back, values that are clamped, and modes
  // that are not scheduled.
  const std::pair<int, const char*> stored[] = {
      {0, "09:00:00"},
      {0, "7:5"},
      {0, "bad"},
      {0, "24:00"},
      {1, "1"},
      {1, "2"},
      {1, "90"},
      {1, "1000"},
      {1, "1001"},
      {1, "1440"},
      {1, "999999999999"},
      {1, "x"},
      {1, ""},
      {1, "-3"},
      {2, "Friday"},
      {2, "FRIDAY"},
      {2, " sunday"},
      {2, "Fri"},
      {2, ""},
      {3, "09:00:00"},
      {7, "09:00:00"},
  };
  for (const auto& [mode, value] : stored) {
    SCOPED_TRACE(std::to_string(mode) + " '" + value + "'");
    ScheduleInputs inputs;
    // The inputs are what the editor would show for the stored pair; the switch below checks that
    // the due entry and the text agree with them.
    LoadScheduleInputs(KnownScheduleMode(Mode(mode)), value, inputs);
    const std::string text = ScheduleText(Mode(mode), value);
    const std::optional<ScheduleEntry> entry = ComputeDueTime("P", Mode(mode), value, kNow);
    // A one-project document holding the same pair, so that IsProjectScheduled is held to the same
    // decision as ComputeDueTime.
    const IniDocument ini = IniDocument::Parse("[P]\nBackupMode=" + std::to_string(mode) +
                                               "\nStartTime_or_Increase=" + value + "\n");
    EXPECT_EQ(IsProjectScheduled(ini, "P"), entry.has_value());
    switch (inputs.mode) {
      case ScheduleMode::DailyAt:
        ASSERT_TRUE(entry);
        // Today's date plus the time of day in seconds; for "7:5" that is 7*3600 + 5*60 = 25500 s,
        // which is 07:05.
        EXPECT_EQ(entry->due, kNow.DatePart().AddSeconds(inputs.timeOfDay));
        EXPECT_EQ(text.substr(0, 14), "Daily once at ");
        // 14 is the length of "Daily once at ", so the rest of the text must parse back to the
        // same time.
        EXPECT_EQ(ParseTimeOfDay(text.substr(14)), inputs.timeOfDay);
        break;
      case ScheduleMode::EveryMinutes:
        ASSERT_TRUE(entry);
        // Holds for every stored count, including "999999999999", "-3" and "".
        EXPECT_GE(inputs.minutes, 2);
        EXPECT_LE(inputs.minutes, 1000);
        EXPECT_EQ(entry->intervalSeconds, inputs.minutes * 60);
        EXPECT_EQ(text, "Daily every " + std::to_string(inputs.minutes) + " minutes");
        break;
      case ScheduleMode::Weekly:
        // A negative day means none was recognised, as with "Fri" or "".
        if (inputs.weekDay < 0) {
          EXPECT_FALSE(entry);
          EXPECT_EQ(text, "Weekly every on");
        } else {
          ASSERT_TRUE(entry);
          EXPECT_EQ(entry->due.WeekDay(), inputs.weekDay);
          EXPECT_EQ(text, "Weekly every on " + std::string(WeekDayName(inputs.weekDay)));
        }
        break;
      // Covers mode 3 and any number beyond the known modes.
      default:
        EXPECT_FALSE(entry);
        EXPECT_EQ(text, "None");
    }
  }
}

// ---- next run ----

TEST(ScheduleNextRun, SaysWhenOrWhyNot) {
  const EffectiveSchedule daily = DecideSchedule(ScheduleMode::DailyAt, "09:00:00");
  const base::DateTime later = At(2024, 3, 6, 9);
  struct Case {
    EffectiveSchedule schedule;
    std::optional<base::DateTime> due;
    bool enabled;
    const char* text;
  };
  // A due time equal to or before now reads "due now"; a disabled timer wins over a due time; with
  // no due time the text is "no schedule" even when disabled; only a weekly schedule without a day
  // says "no day chosen".
  const Case cases[] = {
      {daily, later, true, "2024-03-06 09:00:00"},
      {daily, kNow, true, "due now"},
      {daily, At(2024, 3, 5, 9), true, "due now"},
      {daily, later, false, "scheduling off"},
      {daily, std::nullopt, true, "no schedule"},
      {DecideSchedule(ScheduleMode::None, ""), std::nullopt, true, "no schedule"},
      {DecideSchedule(Mode(9), "09:00:00"), std::nullopt, false, "no schedule"},
      {DecideSchedule(ScheduleMode::Weekly, "Someday"), std::nullopt, true, "no day chosen"},
  };
  for (const Case& c : cases) EXPECT_EQ(NextRunText(c.schedule, c.due, c.enabled, kNow), c.text);
}

// ---- table ----

TEST(ScheduleTable, EntriesInListOrderForScheduledProjectsOnly) {
  // Delta has no BackupMode key, beta is stored as mode 3 and Eps as mode 7.
  const IniDocument ini = IniDocument::Parse(
      "[Common]\nProject Count=6\n"
      "[Alpha]\nBackupMode=1\nStartTime_or_Increase=30\n"
      "[beta]\nBackupMode=3\nStartTime_or_Increase=09:00:00\n"
      "[Gamma]\nBackupMode=0\nStartTime_or_Increase=09:00:00\n"
      "[Delta]\nStartTime_or_Increase=09:00:00\n"
      "[Eps]\nBackupMode=7\nStartTime_or_Increase=09:00:00\n"
      "[Zeta]\nBackupMode=2\nStartTime_or_Increase=Friday\n");
  // The table follows this list's order, not the order of the sections in the document.
  const Names projects = {"Alpha", "beta", "Delta", "Eps", "Gamma", "Zeta"};
  const ScheduleTable table = BuildScheduleTable(projects, ini, kNow);
  // Alpha is 15:00 + 30 min = 15:30 (1800 s); Gamma keeps today's 09:00 although it has passed;
  // Zeta's Friday seen from Tuesday the 5th is the 8th at noon.
  const ScheduleTable expected = {
      {"Alpha", At(2024, 3, 5, 15, 30), 1800, ScheduleMode::EveryMinutes, "30"},
      {"Gamma", At(2024, 3, 5, 9), kDay, ScheduleMode::DailyAt, "09:00:00"},
      {"Zeta", At(2024, 3, 8, 12), 7 * kDay, ScheduleMode::Weekly, "Friday"},
  };
  EXPECT_EQ(table, expected);
  EXPECT_TRUE(IsProjectScheduled(ini, "Gamma"));
  // The lookup ignores case and surrounding spaces: " alpha " finds [Alpha].
  EXPECT_TRUE(IsProjectScheduled(ini, " alpha "));
  for (const char* name : {"beta", "Delta", "Eps", "Missing"}) {
    EXPECT_FALSE(IsProjectScheduled(ini, name)) << name;
  }
  // A list with only unscheduled projects yields an empty table.
  EXPECT_TRUE(BuildScheduleTable({"beta", "Delta"}, ini, kNow).empty());
}

// ---- text ----

TEST(ScheduleText, AsTheBackupTabShowsIt) {
  struct Case {
    int mode;
    const char* value;
    const char* text;
  };
  // Texts use the same clamping and fallbacks as the due times: 1500 shows as 1000, 1 and 0 as 2,
  // and "x" as 60.
  const Case cases[] = {
      {3, "09:00:00", "None"},
      {5, "09:00:00", "None"},
      {-1, "", "None"},
      {0, "09:00:00", "Daily once at 09:00:00"},
      {0, "7:5", "Daily once at 07:05:00"},
      {0, "bad", "Daily once at 12:00:00"},
      {1, "90", "Daily every 90 minutes"},
      {1, "1500", "Daily every 1000 minutes"},
      {1, "1", "Daily every 2 minutes"},
      {1, "0", "Daily every 2 minutes"},
      {1, "x", "Daily every 60 minutes"},
      {2, "Monday", "Weekly every on Monday"},
      {2, "monday", "Weekly every on Monday"},
      {2, "Someday", "Weekly every on"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScheduleText(Mode(c.mode), c.value), c.text) << c.mode << " " << c.value;
  }
}

// ---- tick ----

struct Recorder {
  // Project names in the order the callback received them.
  Names runs;
  // The prompt flag as seen during each run.
  std::vector<bool> promptDuringRun;
  // Name for which the callback reports failure by returning false.
  std::string failOn;
  // Name for which the callback throws.
  std::string throwOn;
  // Must point at the flag passed to RunScheduleTick before the callback first runs, since the
  // callback dereferences it.
  const bool* prompt = nullptr;

  // The lambda captures this, so the Recorder must outlive the returned function.
  std::function<bool(const std::string&)> Callback() {
    return [this](const std::string& project) {
      runs.push_back(project);
      promptDuringRun.push_back(*prompt);
      if (project == throwOn) throw std::runtime_error("run failed");
      return project != failOn;
    };
  }
};

// Every read of this clock returns t, so all entries in a tick see the same now.
std::function<base::DateTime()> FixedClock(const base::DateTime& t) {
  return [t] { return t; };
}

TEST(ScheduleTick, StrictlyLaterAndOneIntervalPerTick) {
  // One entry due at 09:00, repeating every 600 s.
  ScheduleTable table = {{"P", At(2024, 3, 5, 9), 600}};
  // Exactly at the due time: not due.
  EXPECT_TRUE(TakeDueEntries(table, At(2024, 3, 5, 9), TickGate{}).empty());
  EXPECT_EQ(table[0].due, At(2024, 3, 5, 9));
  // Five hours late: one interval per tick until now is no longer strictly later.
  const base::DateTime late = At(2024, 3, 5, 14);
  int ticks = 0;
  // From 09:00 to 14:00 is 18000 s, which is 30 intervals of 600 s; each tick advances the entry
  // by one interval, and after the 30th it sits at 14:00, which is not strictly before 14:00.
  while (!TakeDueEntries(table, late, TickGate{}).empty()) {
    ++ticks;
    EXPECT_EQ(table[0].due, At(2024, 3, 5, 9).AddSeconds(600 * ticks));
  }
  EXPECT_EQ(ticks, 30);
  EXPECT_EQ(table[0].due, At(2024, 3, 5, 14));
  // One second later the entry is due again and moves on to 14:10.
  EXPECT_EQ(TakeDueEntries(table, late.AddSeconds(1), TickGate{}).size(), 1u);
  EXPECT_EQ(table[0].due, At(2024, 3, 5, 14, 10));
}

TEST(ScheduleTick, ChecksStopTheTickWithoutAdvancing) {
  // Each of these gates makes TickMayRun false; then nothing is taken, run or advanced, so the
  // entry stays at 09:00. Only the default TickGate passes.
  const TickGate gates[] = {{false, false, false}, {true, true, false}, {true, false, true}};
  for (const TickGate& gate : gates) {
    EXPECT_FALSE(TickMayRun(gate));
    ScheduleTable table = {{"P", At(2024, 3, 5, 9), kDay}};
    bool prompt = true;
    Recorder rec;
    rec.prompt = &prompt;
    EXPECT_TRUE(TakeDueEntries(table, kNow, gate).empty());
    const TickResult r =
        RunScheduleTick(table, gate, FixedClock(kNow), {"P"}, prompt, rec.Callback());
    EXPECT_TRUE(r.ran.empty());
    EXPECT_TRUE(rec.runs.empty());
    EXPECT_EQ(table[0].due, At(2024, 3, 5, 9));
  }
  EXPECT_TRUE(TickMayRun(TickGate{}));
}

TEST(ScheduleTick, DueProjectsRunInTableOrderWithoutPrompt) {
  // Beta's 16:00 is after 15:00 and must not run or move.
  ScheduleTable table = {{"Alpha", At(2024, 3, 5, 9), kDay},
                         {"Beta", At(2024, 3, 5, 16), kDay},
                         {"Gamma", At(2024, 3, 5, 9), kDay}};
  bool prompt = true;
  Recorder rec;
  rec.prompt = &prompt;
  // The listed spellings differ in case from the table; the run receives the list's spelling.
  const TickResult r = RunScheduleTick(table, TickGate{}, FixedClock(kNow),
                                       {"ALPHA", "Beta", "gamma"}, prompt, rec.Callback());
  // The listed names (found without regard to case) are handed to the run.
  EXPECT_EQ(rec.runs, (Names{"ALPHA", "gamma"}));
  EXPECT_EQ(r.ran, rec.runs);
  EXPECT_FALSE(r.stoppedByFailedRun);
  // The prompt flag is off during each run and back to its earlier value afterwards.
  EXPECT_EQ(rec.promptDuringRun, (std::vector<bool>{false, false}));
  EXPECT_TRUE(prompt);
  // Each run entry moves on by exactly one day; Beta is untouched.
  EXPECT_EQ(table[0].due, At(2024, 3, 6, 9));
  EXPECT_EQ(table[1].due, At(2024, 3, 5, 16));
  EXPECT_EQ(table[2].due, At(2024, 3, 6, 9));
}

TEST(ScheduleTick, UnlistedProjectIsSkippedButAdvanced) {
  // Gone is missing from the project list; it is still advanced, so it does not come due again on
  // every tick.
  ScheduleTable table = {{"Gone", At(2024, 3, 5, 9), kDay}, {"P", At(2024, 3, 5, 9), kDay}};
  bool prompt = false;
  Recorder rec;
  rec.prompt = &prompt;
  RunScheduleTick(table, TickGate{}, FixedClock(kNow), {"P"}, prompt, rec.Callback());
  EXPECT_EQ(rec.runs, (Names{"P"}));
  EXPECT_EQ(table[0].due, At(2024, 3, 6, 9));
}

TEST(ScheduleTick, ClockIsReadForEachEntry) {
  // The first run takes an hour; the second entry becomes due during it.
  ScheduleTable table = {{"A", At(2024, 3, 5, 9), kDay}, {"B", At(2024, 3, 5, 15, 30), kDay}};
  // The clock is captured by reference and each run adds an hour, so when B is checked it is
  // 16:00, past B's 15:30.
  base::DateTime now = kNow;
  bool prompt = false;
  Names runs;
  RunScheduleTick(
      table, TickGate{}, [&] { return now; }, {"A", "B"}, prompt,
      [&](const std::string& p) {
        runs.push_back(p);
        now = now.AddSeconds(3600);
        return true;
      });
  EXPECT_EQ(runs, (Names{"A", "B"}));
}

TEST(ScheduleTick, FailedValidationEndsTheTickAndRestoresPrompt) {
  // B's callback returns false, which ends the tick before C.
  ScheduleTable table = {{"A", At(2024, 3, 5, 9), kDay},
                         {"B", At(2024, 3, 5, 9), kDay},
                         {"C", At(2024, 3, 5, 9), kDay}};
  bool prompt = true;
  Recorder rec;
  rec.prompt = &prompt;
  rec.failOn = "B";
  const TickResult r =
      RunScheduleTick(table, TickGate{}, FixedClock(kNow), {"A", "B", "C"}, prompt, rec.Callback());
  // Set because a run returned false.
  EXPECT_TRUE(r.stoppedByFailedRun);
  EXPECT_EQ(rec.runs, (Names{"A", "B"}));
  EXPECT_TRUE(prompt);
  EXPECT_EQ(table[1].due, At(2024, 3, 6, 9));  // the failed one has moved on
  EXPECT_EQ(table[2].due, At(2024, 3, 5, 9));  // the rest waits for the next tick
  // The next tick takes up the rest.
  rec.runs.clear();
  RunScheduleTick(table, TickGate{}, FixedClock(kNow), {"A", "B", "C"}, prompt, rec.Callback());
  EXPECT_EQ(rec.runs, (Names{"C"}));
}

TEST(ScheduleTick, ExceptionLeavesTheTickWithPromptRestored) {
  // Checks both starting values, so the flag is shown to be restored rather than simply set.
  for (bool before : {true, false}) {
    ScheduleTable table = {{"A", At(2024, 3, 5, 9), kDay}, {"B", At(2024, 3, 5, 9), kDay}};
    bool prompt = before;
    Recorder rec;
    rec.prompt = &prompt;
    rec.throwOn = "A";
    EXPECT_THROW(
        RunScheduleTick(table, TickGate{}, FixedClock(kNow), {"A", "B"}, prompt, rec.Callback()),
        std::runtime_error);
    EXPECT_EQ(prompt, before);
    EXPECT_EQ(rec.promptDuringRun, (std::vector<bool>{false}));
    // A's due time moved although its run threw, so the entry is advanced before the callback is
    // called.
    EXPECT_EQ(table[0].due, At(2024, 3, 6, 9));
  }
}

// The callback empties the table; the tick ends after A instead of reading entries that were
// removed.
TEST(ScheduleTick, RunThatEmptiesTheTableEndsSafely) {
  ScheduleTable table = {{"A", At(2024, 3, 5, 9), kDay}, {"B", At(2024, 3, 5, 9), kDay}};
  bool prompt = false;
  Names runs;
  RunScheduleTick(table, TickGate{}, FixedClock(kNow), {"A", "B"}, prompt,
                  [&](const std::string& p) {
                    runs.push_back(p);
                    table.clear();
                    return true;
                  });
  EXPECT_EQ(runs, (Names{"A"}));
}

// ---- rebuild ----

// A rebuild after a save, copy or rename keeps the due time of every project whose own schedule
// is unchanged; the previous table is the one in use, after the tick that ran Daily at 09:00.
TEST(ScheduleTable, RebuildKeepsUnchangedSchedules) {
  const std::string before =
      "[Daily]\nBackupMode=0\nStartTime_or_Increase=09:00:00\n"
      "[Every]\nBackupMode=1\nStartTime_or_Increase=30\n"
      "[Weekly]\nBackupMode=2\nStartTime_or_Increase=Tuesday\n";
  const Names projects = {"Daily", "Every", "Weekly"};
  // Built at 15:00: Daily 09:00 today, Every 15:30, Weekly Tuesday noon today. The tick at 15:00
  // runs Daily and Weekly (both strictly earlier) and moves them to the 6th at 09:00 and the 12th
  // at noon.
  ScheduleTable previous = BuildScheduleTable(projects, IniDocument::Parse(before), kNow);
  bool prompt = false;
  Names ran;
  RunScheduleTick(previous, TickGate{}, FixedClock(kNow), projects, prompt,
                  [&](const std::string& p) {
                    ran.push_back(p);
                    return true;
                  });
  ASSERT_EQ(ran, (Names{"Daily", "Weekly"}));
  // Rebuild moment; entries that are computed again start from 15:20.
  const base::DateTime later = At(2024, 3, 5, 15, 20);

  struct Case {
    const char* label;
    std::string ini;
    Names projects;
    std::vector<std::pair<std::string, base::DateTime>> expected;  // project and due, in order
  };
  // Changed time: 10:00 is today, and 45 minutes from 15:20 is 16:05. Changed mode: "09:00:00"
  // read as minutes is not a number, so it falls back to 60 minutes, giving 16:20. Renamed and new
  // projects are computed afresh, and a mode-3 or absent project leaves the table.
  const Case cases[] = {
      {"NothingChanged",
       before,
       projects,
       {{"Daily", At(2024, 3, 6, 9)},
        {"Every", At(2024, 3, 5, 15, 30)},
        {"Weekly", At(2024, 3, 12, 12)}}},
      {"ChangedTimeIsComputedAgain",
       "[Daily]\nBackupMode=0\nStartTime_or_Increase=10:00:00\n"
       "[Every]\nBackupMode=1\nStartTime_or_Increase=45\n"
       "[Weekly]\nBackupMode=2\nStartTime_or_Increase=Tuesday\n",
       projects,
       {{"Daily", At(2024, 3, 5, 10)},
        {"Every", At(2024, 3, 5, 16, 5)},
        {"Weekly", At(2024, 3, 12, 12)}}},
      {"ChangedModeIsComputedAgain",
       "[Daily]\nBackupMode=1\nStartTime_or_Increase=09:00:00\n" +
           before.substr(before.find("[Every]")),
       projects,
       {{"Daily", At(2024, 3, 5, 16, 20)},
        {"Every", At(2024, 3, 5, 15, 30)},
        {"Weekly", At(2024, 3, 12, 12)}}},
      {"NewProjectIsComputed",
       before + "[Added]\nBackupMode=0\nStartTime_or_Increase=08:00:00\n",
       {"Added", "Daily", "Every", "Weekly"},
       {{"Added", At(2024, 3, 5, 8)},
        {"Daily", At(2024, 3, 6, 9)},
        {"Every", At(2024, 3, 5, 15, 30)},
        {"Weekly", At(2024, 3, 12, 12)}}},
      {"RemovedOrUnscheduledIsDropped",
       "[Daily]\nBackupMode=3\nStartTime_or_Increase=09:00:00\n"
       "[Every]\nBackupMode=1\nStartTime_or_Increase=30\n",
       {"Daily", "Every"},
       {{"Every", At(2024, 3, 5, 15, 30)}}},
      {"RenamedCountsAsNew",
       "[Renamed]\nBackupMode=0\nStartTime_or_Increase=09:00:00\n" +
           before.substr(before.find("[Every]")),
       {"Every", "Renamed", "Weekly"},
       {{"Every", At(2024, 3, 5, 15, 30)},
        {"Renamed", At(2024, 3, 5, 9)},
        {"Weekly", At(2024, 3, 12, 12)}}},
  };
  // Expected entries follow each case's project list in order.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ScheduleTable table =
        RebuildScheduleTable(previous, c.projects, IniDocument::Parse(c.ini), later);
    ASSERT_EQ(table.size(), c.expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].project, c.expected[i].first);
      EXPECT_EQ(table[i].due, c.expected[i].second) << table[i].project;
    }
  }
  // An entry made by hand carries no inputs and is never taken for an unchanged schedule.
  const ScheduleTable handMade = {{"Daily", At(2024, 3, 9, 9), kDay}};
  // Without stored inputs, the entry dated the 9th is not kept; Daily is computed again from 15:20
  // as today's 09:00.
  EXPECT_EQ(RebuildScheduleTable(handMade, {"Daily"}, IniDocument::Parse(before), later)[0].due,
            At(2024, 3, 5, 9));
}

}  // namespace
}  // namespace core
