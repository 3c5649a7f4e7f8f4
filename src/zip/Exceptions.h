// The error classes of the program: one base class and the archive library's errors, each with its
// fixed text.
#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zip {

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

#define OVZ_DECLARE_ERROR(Name, DefaultText)                                            \
  class Name : public Exception {                                                       \
   public:                                                                              \
    Name() : Exception(DefaultText) {}                                                  \
    explicit Name(const std::string& message, int err = 0) : Exception(message, err) {} \
  };

// Errors of the archive library.
OVZ_DECLARE_ERROR(EBadZipFile, "Not a valid zip file!")
OVZ_DECLARE_ERROR(EIncompleteZip, "Incomplete Zip File")
OVZ_DECLARE_ERROR(ENotAZipFile, "Not a valid zip file!")
OVZ_DECLARE_ERROR(EFatalUnzipError, "Premature end of file reached")
OVZ_DECLARE_ERROR(EBiggerThanUncompressed, "File is larger than uncompressed size!")
OVZ_DECLARE_ERROR(ECantWriteUCF, "Cant write uncompressed file")
OVZ_DECLARE_ERROR(EUserCanceled, "User canceled Zip operation")
OVZ_DECLARE_ERROR(ENotEnoughRoom, "Not enough room to write archive")
// A run told to keep an existing archive found one under the final name.
OVZ_DECLARE_ERROR(EArchiveExists, "The archive exists")
// The silent abort: ends an operation from inside an event handler; callers report nothing.
OVZ_DECLARE_ERROR(EAbort, "Operation aborted")

// Errors of the general containers and streams.
OVZ_DECLARE_ERROR(EListError, "List index out of bounds")
OVZ_DECLARE_ERROR(EStreamError, "Stream error")
OVZ_DECLARE_ERROR(EFOpenError, "Cannot open file")
OVZ_DECLARE_ERROR(EFCreateError, "Cannot create file")
OVZ_DECLARE_ERROR(EAssignError, "Cannot assign")
OVZ_DECLARE_ERROR(EConvertError, "Invalid value")

#undef OVZ_DECLARE_ERROR

// A volume of a multi-volume archive that is not there: "missing volume: <its file>". Caught as
// EBadZipFile by callers that do not care which part is missing.
class EMissingVolume : public EBadZipFile {
 public:
  explicit EMissingVolume(const std::string& volume)
      : EBadZipFile("missing volume: " + volume, ENOENT), volume_(volume) {}
  const std::string& Volume() const { return volume_; }

 private:
  std::string volume_;
};

// Formats "List index out of bounds (%d)", the list error for a bad index.
std::string ListIndexText(long long index);

}  // namespace zip
