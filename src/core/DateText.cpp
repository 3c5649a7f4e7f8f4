// Formatting and parsing the date and time text forms.
#include "core/DateText.h"

#include <cstdio>

#include "base/Errors.h"
#include "base/Text.h"

namespace core {

namespace {

// Reads minDigits to maxDigits decimal digits at pos.
bool Number(std::string_view s, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits,
            int& out) {
  // Reads digits greedily while fewer than maxDigits have been taken, so pos stays just after the
  // last digit read even when the count is too small; out is the accumulated value. For "2024-"
  // with min 4, max 4 it reads 2024 and stops at the dash.
  std::size_t start = pos;
  out = 0;
  // Stopping at maxDigits leaves any further digit unread, which is why each caller checks Digit
  // right after Number to reject an over-long field.
  while (pos < s.size() && pos - start < maxDigits && s[pos] >= '0' && s[pos] <= '9')
    out = out * 10 + (s[pos++] - '0');
  return pos - start >= minDigits;
}

bool Expect(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

bool Digit(std::string_view s, std::size_t pos) {
  return pos < s.size() && s[pos] >= '0' && s[pos] <= '9';
}

}  // namespace

std::string FormatDate(const base::DateTime& value) {
  base::DateParts p = value.Parts();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.year, p.month, p.day);
  return buffer;
}

std::string FormatTime(const base::DateTime& value) {
  base::DateParts p = value.Parts();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  return buffer;
}

std::string FormatDateTime(const base::DateTime& value) {
  // A value equal to its own date part lies exactly at midnight, so only the date is written.
  if (value == value.DatePart()) return FormatDate(value);
  return FormatDateAndTime(value);
}

std::string FormatDateAndTime(const base::DateTime& value) {
  return FormatDate(value) + " " + FormatTime(value);
}

std::optional<base::DateTime> TryParseDateTime(std::string_view input) {
  std::string text = base::Trim(input);
  std::string_view s = text;
  std::size_t pos = 0;
  base::DateParts p;
  p.hour = p.minute = p.second = 0;
  // For "02024-1-1" the year reads "0202", Digit then sees the next '4' and the text is refused
  // instead of being read as a shifted date.
  if (!Number(s, pos, 4, 4, p.year) || Digit(s, pos) || !Expect(s, pos, '-') ||
      !Number(s, pos, 1, 2, p.month) || Digit(s, pos) || !Expect(s, pos, '-') ||
      !Number(s, pos, 1, 2, p.day) || Digit(s, pos))
    return std::nullopt;
  if (pos < s.size()) {
    std::size_t before = pos;
    while (pos < s.size() && s[pos] == ' ') ++pos;
    // pos == before means no blank separates date and time, so "2024-01-01T12:00" fails here at
    // the 'T'.
    if (pos == before || !Number(s, pos, 1, 2, p.hour) || Digit(s, pos) || !Expect(s, pos, ':') ||
        !Number(s, pos, 1, 2, p.minute) || Digit(s, pos))
      return std::nullopt;
    // Seconds are optional and stay 0 when the time stops after the minutes.
    if (pos < s.size() &&
        (!Expect(s, pos, ':') || !Number(s, pos, 1, 2, p.second) || Digit(s, pos)))
      return std::nullopt;
    if (pos != s.size()) return std::nullopt;
  }
  // The parsed fields are only checked for form; whether they name a real date and time is left to
  // FromParts.
  return base::DateTime::FromParts(p);
}

base::DateTime ParseDateTime(std::string_view text) {
  std::optional<base::DateTime> value = TryParseDateTime(text);
  if (!value) throw base::EConvertError("'" + std::string(text) + "' is not a valid date and time");
  return *value;
}

}  // namespace core
