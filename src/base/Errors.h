// The error classes below the archive library: the base class of every error the program raises
// itself, with its cause, and the errors of the general containers and streams, each with its
// fixed text.
//
// How the base layer reports failure:
// - The platform seam (File.h, Dir.h and the like) returns the failure as a value: a
//   std::error_code, or a Result<T> holding the value or the code (the system's error number in
//   std::generic_category()). It never throws, never returns -1 and never leaves the cause in
//   errno.
// - Streams throw the exceptions declared here, each with its fixed text and the errno as Code().
// - The older helpers of FileUtils.h that answer false or -1 with errno set keep that form for
//   their many callers; they are thin wrappers over the seam. New functions follow the first rule.
#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace base {

// Base of every error the program raises itself. An error caused by a failed system call
// carries its errno (0 otherwise), and its text already names the reason.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message, int err = 0)
      : std::runtime_error(message), errno_(err) {}
  int Errno() const { return errno_; }
  // The cause as an error code: the errno in std::generic_category(), so that it compares equal
  // to std::errc values; an empty code (false) when there is no errno.
  std::error_code Code() const {
    return errno_ == 0 ? std::error_code() : std::error_code(errno_, std::generic_category());
  }

 private:
  int errno_;
};

// "message: reason" for a failed system call (the reason is strerror(err)); message alone when
// err is 0.
std::string WithReason(const std::string& message, int err);

#define OVARUZ_DECLARE_ERROR(Name, DefaultText)                                         \
  class Name : public Exception {                                                       \
   public:                                                                              \
    Name() : Exception(DefaultText) {}                                                  \
    explicit Name(const std::string& message, int err = 0) : Exception(message, err) {} \
  };

// Errors of the general containers and streams.
OVARUZ_DECLARE_ERROR(EListError, "List index out of bounds")
OVARUZ_DECLARE_ERROR(EStreamError, "Stream error")
OVARUZ_DECLARE_ERROR(EFOpenError, "Cannot open file")
OVARUZ_DECLARE_ERROR(EFCreateError, "Cannot create file")
OVARUZ_DECLARE_ERROR(EAssignError, "Cannot assign")
OVARUZ_DECLARE_ERROR(EConvertError, "Invalid value")

#undef OVARUZ_DECLARE_ERROR

// Formats "List index out of bounds (%d)", the list error for a bad index.
std::string ListIndexText(long long index);

}  // namespace base
