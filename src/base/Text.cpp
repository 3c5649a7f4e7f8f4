// Small text helpers.
#include "base/Text.h"

namespace base {

// Only the ASCII letters 'a' to 'z' move, by 32, which is the gap between the two ASCII letter
// ranges ('a' 97 becomes 'A' 65); every other byte, including negative values of a signed char,
// comes back unchanged.
char UpCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char LowCaseChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpCaseChar(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowCaseChar(c);
  return r;
}

int CompareText(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes are compared as unsigned, so a byte above 0x7F sorts after every ASCII byte even where
    // char is signed; for example "abc" against "ABD" compares 'C' with 'D' and gives -1.
    auto ca = static_cast<unsigned char>(UpCaseChar(a[i]));
    auto cb = static_cast<unsigned char>(UpCaseChar(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // Equal up to the shorter length means one is a prefix of the other, and the shorter sorts
  // first: "ab" against "abc" gives -1.
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

std::string RightPart(std::string_view s, std::size_t n) {
  // An n at or beyond the length returns the whole text, because s.size() - n would otherwise wrap
  // around; "hello" with n 2 gives "lo".
  return std::string(n >= s.size() ? s : s.substr(s.size() - n));
}

std::string LeftPart(std::string_view s, std::size_t n) {
  // substr clamps n to the length, so an n larger than s returns all of it.
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  // When every byte is blank, b reaches e and the result is empty.
  return std::string(s.substr(b, e - b));
}

}  // namespace base
