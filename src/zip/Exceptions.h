// The errors of the archive library, each with its fixed text; they derive from the base layer's
// Exception and carry the cause (errno) the same way.
//
// How the archive library reports: a failure that ends an operation is one of these exceptions
// (or a base error of a stream or file beneath); a problem with one entry that the operation gets
// past is counted and named in its results (skipped files, entry problems) and raised through its
// documented events; questions and messages go only through the prompts its caller gave it. It
// returns no error codes of its own and never shows anything by itself.
#pragma once

#include <cerrno>
#include <string>

#include "base/Errors.h"

namespace zip {

#define OVZ_DECLARE_ERROR(Name, DefaultText)                                                  \
  class Name : public base::Exception {                                                       \
   public:                                                                                    \
    Name() : base::Exception(DefaultText) {}                                                  \
    explicit Name(const std::string& message, int err = 0) : base::Exception(message, err) {} \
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

}  // namespace zip
