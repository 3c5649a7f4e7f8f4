// Texts of the error classes that carry a formatted value.
#include "base/Errors.h"

#include <cstring>

namespace base {

std::string WithReason(const std::string& message, int err) {
  if (err == 0) return message;
  return message + ": " + std::strerror(err);
}

std::string ListIndexText(long long index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

}  // namespace base
