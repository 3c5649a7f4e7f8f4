// DOS date and time: normalisation of stored values and conversion to date-time values.
#include <gtest/gtest.h>

#include "base/DosDateTime.h"

using namespace base;

namespace {
// Packs the fields into the 32-bit DOS layout: the date in the high half (year minus 1980 from bit
// 9, month from bit 5, day in bits 0 to 4), the time in the low half (hour from bit 11, minute
// from bit 5, seconds halved in bits 0 to 4); for example, 2024-02-29 gives a high half of (44 <<
// 9) | (2 << 5) | 29 = 22621.
std::uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned h, unsigned m,
                  unsigned s2) {
  return ((((year - 1980) << 9) | (month << 5) | day) << 16) | (h << 11) | (m << 5) | s2;
}
}  // namespace

TEST(DosDateTime, NormalisationClampsOnlyWhatIsOutOfRange) {
  struct Case {
    std::uint32_t in, out;
  };
  // The last case sets every bit: year field 127 (2107), month 15, hour 31, minute 63 and second
  // field 31 clamp to 2099, 12, 23, 59 and 29, while day 31 is kept.
  const Case cases[] = {
      {Dos(2024, 2, 29, 23, 59, 29), Dos(2024, 2, 29, 23, 59, 29)},  // valid: bit for bit
      {Dos(2024, 0, 0, 12, 0, 0), Dos(2024, 1, 1, 12, 0, 0)},        // month 0, day 0
      {Dos(2024, 13, 5, 0, 0, 0), Dos(2024, 12, 5, 0, 0, 0)},        // month above 12
      {Dos(2024, 5, 5, 24, 0, 0), Dos(2024, 5, 5, 23, 0, 0)},        // hour 24
      {Dos(2024, 5, 5, 31, 63, 31), Dos(2024, 5, 5, 23, 59, 29)},    // everything too big
      {Dos(2100, 5, 5, 1, 2, 3), Dos(2099, 5, 5, 1, 2, 3)},          // year beyond 2099
      {Dos(2024, 2, 31, 1, 2, 3), Dos(2024, 2, 31, 1, 2, 3)},        // day not checked
      {0xFFFFFFFF, Dos(2099, 12, 31, 23, 59, 29)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(base::NormalizeDosDateTime(c.in), c.out) << std::hex << c.in;
}

TEST(DosDateTime, ConversionRoundTripsAndRejectsImpossibleDays) {
  auto dt = base::DosToDateTime(Dos(2024, 2, 29, 13, 45, 10));
  ASSERT_TRUE(dt);
  base::DateParts p = dt->Parts();
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.day, 29);
  // The time field counts two-second units, so the stored 10 comes back as 20 seconds.
  EXPECT_EQ(p.second, 20);
  EXPECT_EQ(base::DateTimeToDos(*dt), Dos(2024, 2, 29, 13, 45, 10));
  // 2023 is no leap year and April has 30 days, so neither date exists.
  EXPECT_FALSE(base::DosToDateTime(Dos(2023, 2, 29, 0, 0, 0)));
  EXPECT_FALSE(base::DosToDateTime(Dos(2024, 4, 31, 0, 0, 0)));
  // A date before 1980 becomes the earliest DOS value, 1980-01-01 00:00:00.
  EXPECT_EQ(base::DateTimeToDos(*base::DateTime::FromParts(1970, 1, 1)), Dos(1980, 1, 1, 0, 0, 0));
  // 59 seconds halve to 29 units, so the odd second is dropped.
  EXPECT_EQ(base::DateTimeToDos(*base::DateTime::FromParts(2024, 1, 1, 0, 0, 59)),
            Dos(2024, 1, 1, 0, 0, 29));
}
