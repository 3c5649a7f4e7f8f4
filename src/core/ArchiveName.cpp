// Composing archive paths.
#include "core/ArchiveName.h"

#include <algorithm>
#include <cstdio>

#include "base/Paths.h"
#include "base/Text.h"
#include "core/DataFolder.h"

namespace core {

// Each field is printed with at least two digits, so ordinary date parts give the fixed
// 15-character form, well inside the buffer.
std::string FormatDateSuffix(const base::DateTime& moment) {
  base::DateParts p = moment.Parts();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d_%02dh%02dm%02ds", p.month, p.day, p.hour,
                p.minute, p.second);
  return buffer;
}

// The width is capped first, and padding only ever adds zeros: 7 with pad and width 3 gives "007",
// while 1234 with width 3 stays "1234".
std::string FormatRunningNumber(int number, bool pad, int width) {
  std::string digits = std::to_string(number);
  const int target = std::min(width, kMaxNumberWidth);
  if (pad && target > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<std::size_t>(target) - digits.size(), '0');
  return digits;
}

std::string ComposeArchiveName(const ArchiveNaming& n, const base::DateTime& now) {
  std::string path = base::Trim(n.saveFolder);
  // A separator is added only to a non-empty folder, so an empty save folder yields a bare file
  // name.
  if (!path.empty()) path = base::IncludeTrailingPathDelimiter(path);
  path += base::Trim(n.prefix);
  switch (n.suffix) {
    case ArchiveSuffix::Date:
      path += FormatDateSuffix(now);
      break;
    case ArchiveSuffix::Number:
      path += FormatRunningNumber(n.number, n.padNumber, n.width);
      break;
    case ArchiveSuffix::None:
      break;
  }
  return path + ".zip";
}

// The prefix must match exactly, including case, but ".zip" matches in any case. The size check
// comes first so both substr calls stay in range.
bool IsArchiveOfNaming(const std::string& fileName, const std::string& prefix,
                       ArchiveSuffix suffix) {
  const std::string ext = ".zip";
  const std::string trimmed = base::Trim(prefix);
  if (fileName.size() < trimmed.size() + ext.size() ||
      fileName.compare(0, trimmed.size(), trimmed) != 0 ||
      !base::SameText(fileName.substr(fileName.size() - ext.size()), ext))
    return false;
  const std::string middle =
      fileName.substr(trimmed.size(), fileName.size() - trimmed.size() - ext.size());
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  switch (suffix) {
    case ArchiveSuffix::None:
      return middle.empty();
    case ArchiveSuffix::Number:
      // With prefix "bk", "bk12.ZIP" matches but "bk.zip" does not, because Number needs at least
      // one digit.
      return !middle.empty() && std::all_of(middle.begin(), middle.end(), digit);
    case ArchiveSuffix::Date: {
      // "mm-dd_hhHnnMssS": digits where the form has "9".
      const std::string form = "99-99_99h99m99s";
      if (middle.size() != form.size()) return false;
      for (std::size_t i = 0; i < form.size(); ++i)
        if (form[i] == '9' ? !digit(middle[i]) : middle[i] != form[i]) return false;
      return true;
    }
  }
  // Reached only for a suffix value outside the three listed cases.
  return false;
}

std::string DefaultSavePath() {
  return HomeFolder();
}

}  // namespace core
