// Mapping between the schedule inputs and the two stored schedule keys.
#include "core/ScheduleInputs.h"

#include <cstdio>

#include "core/ProjectRecord.h"
#include "core/Schedule.h"

namespace core {

void LoadScheduleInputs(ScheduleMode scheduleMode, std::string_view value, ScheduleInputs& inputs) {
  // Returns before writing anything, so the inputs keep every field, mode included, when
  // KnownScheduleMode does not hand the mode back unchanged.
  if (KnownScheduleMode(scheduleMode) != scheduleMode) return;
  // DecideSchedule reads the stored value, so the inputs show the schedule that will actually run
  // rather than the raw text.
  const EffectiveSchedule s = DecideSchedule(scheduleMode, value);
  switch (scheduleMode) {
    case ScheduleMode::DailyAt:
      inputs.timeOfDay = s.timeOfDay;
      break;
    case ScheduleMode::EveryMinutes:
      inputs.minutes = s.minutes;
      break;
    case ScheduleMode::Weekly:
      inputs.weekDay = s.weekDay;
      break;
    default:
      break;
  }
  // The mode is set after the switch, so for None only the mode changes and the time, minutes and
  // day keep their previous values.
  inputs.mode = scheduleMode;
}

void StoreScheduleInputs(const ScheduleInputs& inputs, ScheduleMode& scheduleMode,
                         std::string& value) {
  scheduleMode = inputs.mode;
  // Cleared first, so None and any mode outside the switch store an empty string.
  value.clear();
  switch (inputs.mode) {
    case ScheduleMode::DailyAt: {
      char text[16];
      const auto t = inputs.timeOfDay;
      // The seconds since midnight are split into hours, minutes and seconds, e.g. 45296 gives 12,
      // 754 % 60 = 34 and 56, written "12:34:56"; the 16-byte buffer holds the 8 characters and
      // the terminator, with room left for a longer hour field.
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(t / 3600),
                    static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
      value = text;
      break;
    }
    case ScheduleMode::EveryMinutes:
      value = std::to_string(inputs.minutes);
      break;
    case ScheduleMode::Weekly:
      value = std::string(WeekDayName(inputs.weekDay));
      break;
    default:
      break;
  }
}

}  // namespace core
