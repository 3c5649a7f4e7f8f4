// The error of the INI-file service: a data file that cannot be written or cannot be read.
#pragma once

#include <string>

#include "zip/Exceptions.h"

namespace core {

// Raised when a data file (or the lock of its folder) cannot be written; the text is
// "Unable to write to " followed by the file's path. err is the errno of the failed call (0 when
// none applies).
class EIniFileException : public zip::Exception {
 public:
  explicit EIniFileException(const std::string& path, int err = 0)
      : Exception("Unable to write to " + path, err) {}

  // A data file that exists but cannot be read: "Cannot read <path>: <reason>".
  static EIniFileException CannotRead(const std::string& path, int err) {
    return EIniFileException(Text{zip::WithReason("Cannot read " + path, err)}, err);
  }

 private:
  struct Text {
    std::string message;
  };
  EIniFileException(Text text, int err) : Exception(text.message, err) {}
};

}  // namespace core
