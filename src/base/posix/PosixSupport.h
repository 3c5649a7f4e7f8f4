// Helpers shared by the POSIX implementation files of the base layer (not for other layers).
#pragma once

#include <sys/stat.h>

#include <system_error>

#include "base/File.h"

namespace base::posix {

// The error code of errno (EIO when errno is 0).
std::error_code LastError();
// The open(2) flags of an OpenFlags combination, close-on-exec always.
int OpenFlagsOf(unsigned flags);
// The file facts of a stat record.
FileInfo InfoOf(const struct stat& st);

}  // namespace base::posix
