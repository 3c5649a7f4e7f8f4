// The error of the INI-file service: a data file that cannot be written or cannot be read.
#pragma once

#include <string>

#include "base/Errors.h"

namespace core {

// Raised when a data file (or the lock of its folder) cannot be written; the text is
// "Unable to write to " followed by the file's path and, when err (the errno of the failed call)
// is not 0, ": " and its reason ("Unable to write to /home/me/.config/ovaruz/log.txt: No space
// left on device").
class EIniFileException : public base::Exception {
 public:
  explicit EIniFileException(const std::string& path, int err = 0)
      : Exception(base::WithReason("Unable to write to " + path, err), err) {}

  // A data file that exists but cannot be read: "Cannot read <path>: <reason>".
  static EIniFileException CannotRead(const std::string& path, int err) {
    return EIniFileException(Text{base::WithReason("Cannot read " + path, err)}, err);
  }

  // A data file whose bytes are not INI text (fault says why): "Cannot read <path>: not a text
  // file of sections (<fault>); it is left as it is". The program neither reads nor writes it.
  static EIniFileException NotIniText(const std::string& path, const std::string& fault) {
    EIniFileException e(Text{"Cannot read " + path + ": not a text file of sections (" + fault +
                             "); it is left as it is"},
                        0);
    e.notIniText_ = true;
    return e;
  }
  // True for the error of NotIniText.
  bool IsNotIniText() const { return notIniText_; }

 private:
  struct Text {
    std::string message;
  };
  EIniFileException(Text text, int err) : Exception(text.message, err) {}
  bool notIniText_ = false;
};

}  // namespace core
