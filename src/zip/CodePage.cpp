// Name encodings of ZIP archives: IBM code page 437 to UTF-8, UTF-8 validation, the Unicode Path
// extra field.
#include "zip/CodePage.h"

#include "base/LittleEndian.h"
#include "zip/Crc32.h"
#include "zip/ZipFormat.h"

namespace zip {

namespace {
// Unicode code points of the CP437 bytes 0x80 to 0xFF.
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Encodes one code point as one to three UTF-8 bytes. Callers pass only char16_t table values, so
// no four-byte form is needed. For example, 0xE9 takes the two-byte branch and becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // The input size is a lower bound: ASCII bytes are copied as they are, and every byte from 0x80
  // up grows to two or three bytes.
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out += c;
    else
      AppendUtf8(out, kCp437High[b - 0x80]);
  }
  return out;
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The lead byte chooses the sequence length and its payload bits. Each continuation byte must be
// 10xxxxxx and adds six bits. A lone continuation byte (0x80 to 0xBF) or a lead of 0xF8 or above
// takes the final else and fails.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t len;
    char32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, cp = b & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is rejected before any continuation byte is
    // indexed, so the loop never reads past n.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::optional<std::string> UnicodePathName(std::string_view extra, std::string_view raw) {
  const std::optional<std::string_view> body = base::FindExtraField(extra, kUnicodePathExtraId);
  // No field with the Unicode Path id in the extra block gives nullopt.
  if (!body) return std::nullopt;
  base::ByteReader f(body->data(), body->size());
  std::uint8_t version = f.U8();
  std::uint32_t crc = f.U32();
  // A field of another version, or one left behind when a tool renamed the entry, says nothing
  // about the name.
  if (!f.Ok() || version != 1 || crc != Crc32Of(raw.data(), raw.size())) return std::nullopt;
  // The name is whatever follows the one-byte version and the four-byte CRC.
  std::string_view name = body->substr(5);
  if (name.empty() || name.find('\0') != std::string_view::npos || !IsValidUtf8(name))
    return std::nullopt;
  return std::string(name);
}

std::string DecodeEntryName(std::string_view raw, std::uint16_t flag, int host,
                            std::string_view extra) {
  // The extra field is tried first, so a matching Unicode Path name wins even over flag bit 11.
  if (!extra.empty())
    if (auto name = UnicodePathName(extra, raw)) return *name;
  if (flag & kFlagUtf8) return std::string(raw);
  // An MS-DOS host always gets CP437, even when its bytes happen to be valid UTF-8.
  if (host == 0) return Cp437ToUtf8(raw);
  if (IsValidUtf8(raw) || host == kHostUnix) return std::string(raw);
  return Cp437ToUtf8(raw);
}

bool NeedsUtf8Flag(std::string_view name) {
  // ASCII reads the same with or without bit 11, so it gets no flag. A name that is not valid
  // UTF-8 must not get the flag either.
  return !IsAscii(name) && IsValidUtf8(name);
}

}  // namespace zip
