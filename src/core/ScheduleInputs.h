// The schedule inputs of the Backup tab as plain data, and how they map to a project record's
// BackupMode and StartTime_or_Increase.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ProjectRecord.h"

namespace core {

struct ScheduleInputs {
  ScheduleMode mode = ScheduleMode::None;  // the checked radio button
  std::int64_t timeOfDay = 12 * 3600;      // the daily time, seconds since midnight
  int minutes = 2;                         // the minutes between runs, 2 to 1000
  int weekDay = -1;                        // the chosen day, 0 = Sunday; -1: none
};

// Shows a stored schedule in the inputs as DecideSchedule decides it (what shows is what runs),
// changing only what the mode loads: the time, the minutes or the day (none: no selection). A
// mode outside 0..3 changes nothing.
void LoadScheduleInputs(ScheduleMode scheduleMode, std::string_view value, ScheduleInputs& inputs);

// The mode and StartTime_or_Increase a save writes for the inputs ("HH:mm:ss", the minutes, the
// day name; empty for None).
void StoreScheduleInputs(const ScheduleInputs& inputs, ScheduleMode& scheduleMode,
                         std::string& value);

}  // namespace core
