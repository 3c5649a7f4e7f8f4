// File helpers of the archive library's API that go beyond the base layer's: moving a finished
// archive into place with the library's message when the copy fails, and the name forms of the
// platform the library was first written for.
#pragma once

#include <string>

#include "zip/Prompts.h"

namespace zip {

// Puts source's content at target. On the same file system the source is renamed over the target
// (an existing target is first renamed to target + "$$$", deleted once the move worked; a failure
// leaves things as they are at that point). Otherwise, or when renaming failed, the bytes are
// copied into a newly created target and the source is left in place; when the copy moved no
// bytes an error message is shown through prompts. True when target now holds the
// source's content (an empty source copied counts), false when the copy failed (a partly
// written target is removed).
bool MoveOrCopyFile(const std::string& source, const std::string& target,
                    const TPrompts& prompts = {});

// The short form of a path; POSIX has none, so the path is returned as given. Kept because the
// library's documented interface names it; nothing here calls it.
[[deprecated("POSIX paths have no short form: this returns its input")]] std::string ShortPathName(
    const std::string& path);

// The name as it reads after a round trip through the archive's name code page; names are kept
// as UTF-8 here, so it is returned unchanged. Kept because the library's documented interface
// names it; nothing here calls it.
[[deprecated("names are kept as UTF-8: this returns its input")]] std::string OemRoundTrip(
    const std::string& name);

}  // namespace zip
