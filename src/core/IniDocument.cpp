// Parsing, reading and changing INI text in memory.
#include "core/IniDocument.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>

#include "base/Text.h"

namespace core {

namespace {

constexpr std::size_t npos = std::string::npos;

// Lookup form of every section and key name: trimmed, then upper-cased, so " count0 " and "COUNT0"
// meet the same entry in index_ and in a section's keys.
std::string NameKey(std::string_view name) {
  return base::UpperCase(base::Trim(name));
}

// The section name of a header line ("[name]", blanks allowed around it), or false.
bool ParseHeader(std::string_view line, std::string& name) {
  std::string trimmed = base::Trim(line);
  if (trimmed.empty() || trimmed.front() != '[') return false;
  // The last "]" closes the header, so "[a] ; note" gives "a" and ignores the trailing text; "[]"
  // gives an empty name.
  std::size_t close = trimmed.rfind(']');
  if (close == npos || close == 0) return false;
  name = base::Trim(std::string_view(trimmed).substr(1, close - 1));
  return true;
}

// Splits a key line at its first "="; false for blank lines, comments and lines without a key.
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  // The key ends at the first "=", so a value may hold "=" itself: "a=b=c" gives key "a" and value
  // "b=c". Both parts come back untrimmed, and a line starting with ";" is a comment even when it
  // holds "=".
  std::size_t eq = line.find('=');
  if (eq == npos) return false;
  std::string trimmed = base::Trim(line.substr(0, eq));
  if (trimmed.empty() || trimmed.front() == ';') return false;
  key = line.substr(0, eq);
  value = line.substr(eq + 1);
  return true;
}

// The first max code points of UTF-8 text.
std::string CutToCharacters(std::string s, std::size_t max) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Only lead bytes are counted, so the cut lands before a lead byte and never splits a
    // sequence: with max 1, "é!" (C3 A9 21) counts 1 at byte 0, skips byte 1, counts 2 at byte 2
    // and keeps the two bytes of "é".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;  // continuation byte
    if (++count > max) {
      s.resize(i);
      break;
    }
  }
  return s;
}

std::string OneLine(std::string_view text) {
  std::string r(text);
  std::replace_if(
      r.begin(), r.end(),
      [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // A CR or LF left in a name or value would split it into two lines when the text is parsed
        // again.
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
      },
      ' ');
  return r;
}

bool ParseInteger(std::string_view text, int& out) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // Needs a digit after "0x"; a bare "0x" stays decimal and then fails on the "x".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  // A sign is accepted only before the base prefix, so "$-1" and "0x+5" are refused.
  if (text.empty() || text.front() == '-' || text.front() == '+') return false;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (base == 16) {
    // Hexadecimal is a 32-bit pattern: $FFFFFFFF reads as -1.
    if (magnitude > 0xFFFFFFFFu) return false;
    auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    // The sign is applied after the 32-bit reinterpretation, so "-$FFFFFFFF" reads as 1.
    out = negative ? static_cast<int>(-static_cast<std::int64_t>(value)) : value;
    return true;
  }
  std::int64_t value =
      negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  // Testing the magnitude first keeps a huge magnitude from wrapping in the 64-bit cast;
  // "-2147483648" passes and "2147483648" fails.
  if (magnitude > 0x80000000u || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max())
    return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

// The preamble always exists, so sections_.back() is valid in Parse and WriteString even for an
// empty document.
IniDocument::IniDocument() : sections_(1) {}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == npos ? npos : end - pos);
    // A final line without LF is still taken, and a text ending in LF yields no extra empty line,
    // so Text() gives the same text back except that CRLF becomes LF and a missing final LF is
    // added.
    pos = end == npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string name;
    if (ParseHeader(line, name)) {
      Section section;
      section.name = name;
      section.hasHeader = true;
      doc.sections_.push_back(std::move(section));
    }
    // The header line is the first line of its own section, which is why key indexing starts at 1
    // for sections with a header.
    doc.sections_.back().lines.emplace_back(line);
  }
  doc.RebuildSectionIndex();
  return doc;
}

std::string IniDocument::Text() const {
  std::string text;
  for (const Section& section : sections_) {
    for (const std::string& line : section.lines) {
      text += line;
      text += '\n';
    }
  }
  return text;
}

void IniDocument::RebuildSectionIndex() {
  index_.clear();
  for (std::size_t i = 1; i < sections_.size(); ++i)
    index_.emplace(base::UpperCase(sections_[i].name), i);  // keeps the first of duplicates
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  auto it = index_.find(NameKey(name));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

IniDocument::Section* IniDocument::FindSection(std::string_view name) {
  auto it = index_.find(NameKey(name));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

void IniDocument::IndexKeys(const Section& section) const {
  // The key map is filled lazily on the first lookup; it is mutable so that const reads can fill
  // it, and WriteString keeps it current when it inserts a line.
  if (section.indexed) return;
  section.keys.clear();
  for (std::size_t i = section.hasHeader ? 1 : 0; i < section.lines.size(); ++i) {
    std::string_view key, value;
    // emplace leaves an earlier entry alone, so the first of duplicate keys wins.
    if (SplitKeyLine(section.lines[i], key, value)) section.keys.emplace(NameKey(key), i);
  }
  section.indexed = true;
}

std::size_t IniDocument::FindKey(const Section& section, std::string_view key) const {
  IndexKeys(section);
  auto it = section.keys.find(NameKey(key));
  return it == section.keys.end() ? npos : it->second;
}

std::string IniDocument::ReadString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return std::string(defaultValue);
  std::size_t line = FindKey(*s, key);
  if (line == npos) return std::string(defaultValue);
  std::string_view k, value;
  SplitKeyLine(s->lines[line], k, value);
  return CutToCharacters(base::Trim(value), kMaxIniValueLength);
}

int IniDocument::ReadInteger(std::string_view section, std::string_view key,
                             int defaultValue) const {
  int value = 0;
  // A missing or empty value, "1.0" or "12abc" all give the default.
  return ParseInteger(ReadString(section, key), value) ? value : defaultValue;
}

bool IniDocument::ReadBool(std::string_view section, std::string_view key,
                           bool defaultValue) const {
  // "2" reads as true; "yes" gives the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> IniDocument::ReadList(std::string_view section, std::string_view word,
                                               int first, int count) const {
  std::vector<std::string> values;
  const Section* s = FindSection(section);
  if (s == nullptr || count <= 0) return values;
  IndexKeys(*s);
  // Walk the keys present rather than every index: a count from a damaged file may be huge.
  const std::string prefix = NameKey(word);
  // Computed in 64 bits so that first + count - 1 cannot overflow int, e.g. first INT_MAX with
  // count 2.
  const std::int64_t last = static_cast<std::int64_t>(first) + count - 1;
  // Ordered by number, so Count2 comes before Count10 whatever the hash order of keys.
  std::map<std::int64_t, std::size_t> found;
  for (const auto& [key, line] : s->keys) {
    if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) continue;
    std::string_view digits = std::string_view(key).substr(prefix.size());
    // The prefix and the keys are both upper-cased, so "count1" matches; only the digits after the
    // prefix are tested here.
    if (digits.size() > 1 && digits.front() == '0') continue;  // "Count01" is not "Count1"
    std::int64_t index = 0;
    // from_chars into a signed type takes a leading "-", so "Count-1" counts as index -1 and is
    // kept only when first is negative.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (ec != std::errc() || end != digits.data() + digits.size()) continue;
    if (index >= first && index <= last) found.emplace(index, line);
  }
  for (const auto& [index, line] : found) {
    std::string_view k, value;
    SplitKeyLine(s->lines[line], k, value);
    std::string text = CutToCharacters(base::Trim(value), kMaxIniValueLength);
    // Dropping empty values means a result position is not the key's number: Count0 empty and
    // Count1 "b" give just ["b"].
    if (!text.empty()) values.push_back(std::move(text));
  }
  return values;
}

bool IniDocument::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 1; i < sections_.size(); ++i) names.push_back(sections_[i].name);
  return names;
}

void IniDocument::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
  const std::string sectionName = base::Trim(OneLine(section));
  // Names are cleaned before lookup, so a key written with a line break in it is found again later
  // under its blanked form.
  const std::string keyName = base::Trim(OneLine(key));
  Section* s = FindSection(sectionName);
  if (s == nullptr) {
    // A blank line sets the new section apart from the text before it.
    Section& last = sections_.back();
    // The separating blank line is added only when the previous text ends in a non-blank line.
    if (!last.lines.empty() && !base::Trim(last.lines.back()).empty()) last.lines.emplace_back();
    Section added;
    added.name = sectionName;
    added.hasHeader = true;
    added.lines.push_back("[" + sectionName + "]");
    sections_.push_back(std::move(added));
    index_.emplace(base::UpperCase(sectionName), sections_.size() - 1);
    s = &sections_.back();
  }
  std::size_t line = FindKey(*s, keyName);
  if (line != npos) {
    std::string_view oldKey, oldValue;
    SplitKeyLine(s->lines[line], oldKey, oldValue);
    // The old key's spelling is kept (trimmed), while any blanks around "=" and the old value are
    // dropped.
    s->lines[line] = base::Trim(oldKey) + "=" + OneLine(value);
    return;
  }
  // After the last non-blank line, so blank lines between sections stay between them; only blank
  // lines follow, so no indexed key line moves.
  std::size_t at = s->lines.size();
  while (at > (s->hasHeader ? 1u : 0u) && base::Trim(s->lines[at - 1]).empty()) --at;
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at),
                  keyName + "=" + OneLine(value));
  // FindKey above has already indexed the section, so adding this one entry keeps the map
  // complete.
  s->keys.emplace(NameKey(keyName), at);
}

void IniDocument::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniDocument::EraseSection(std::string_view section) {
  const std::string key = NameKey(section);
  auto erased = std::remove_if(sections_.begin() + 1, sections_.end(),
                               [&](const Section& s) { return base::UpperCase(s.name) == key; });
  if (erased == sections_.end()) return;
  sections_.erase(erased, sections_.end());
  // Erasing shifts the positions of later sections, so the whole name index is rebuilt; each
  // Section's own key map moves with it unchanged.
  RebuildSectionIndex();
}

}  // namespace core
