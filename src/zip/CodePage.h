// Name encodings of ZIP archives. Names are kept in memory as the file system's bytes: UTF-8, or
// raw bytes for a name that is not valid UTF-8 (as an old Latin-1 system may have made). Written
// names are ASCII as they are, other valid UTF-8 with general purpose flag bit 11, anything else
// as its raw bytes without bit 11 (a reader that honours the bit would refuse the name); read
// names are decoded by DecodeEntryName.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zip {

inline constexpr std::uint16_t kFlagUtf8 = 0x0800;

// Converts IBM code page 437 bytes to UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);
bool IsAscii(std::string_view text);
bool IsValidUtf8(std::string_view text);

inline constexpr std::uint16_t kUnicodePathExtraId = 0x7075;

// The UTF-8 name of a Unicode Path extra field (0x7075: version 1, the CRC-32 of the header's
// name bytes, the name) in a header's extra block, when the field is there, of version 1, its
// CRC matches raw (the header's name bytes) and its name is non-empty valid UTF-8 without NUL
// bytes; nullopt otherwise (the header's own name then stands). Tools on systems whose names
// are not UTF-8 write the name in a local code page and its real form here.
std::optional<std::string> UnicodePathName(std::string_view extra, std::string_view raw);

// Decodes a stored name: a valid Unicode Path extra field in extra gives the name; otherwise
// flag bit 11 means UTF-8, taken as it is; an MS-DOS host (host 0) means CP437; otherwise valid
// UTF-8 is taken as it is, and other bytes are raw file-system bytes when a Unix host (3) made
// the entry (so such a name extracts under the very name it was stored from), CP437 for any
// other host or no host (host -1, a local header).
std::string DecodeEntryName(std::string_view raw, std::uint16_t flag, int host,
                            std::string_view extra = {});

// Whether a name (in memory form) is written with flag bit 11: when it is valid UTF-8 and not
// plain ASCII.
bool NeedsUtf8Flag(std::string_view name);

}  // namespace zip
