// The library's errors keep their cause: the errno as a std::error_code beside the fixed text,
// and the reason in the text the user sees.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "TestSupport.h"
#include "zip/Exceptions.h"
#include "zip/Stream.h"
#include "zip/TZipWriter.h"

using namespace zip;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

struct DisarmFaults {
  ~DisarmFaults() { fault::Disarm(); }
};

}  // namespace

// Code() is the errno in the generic category, so it compares with std::errc and the text of
// WithReason is its message; no errno gives an empty code, also in the errors' own constructors.
TEST(Exceptions, CodeCarriesTheErrnoOrNothing) {
  struct Case {
    const char* what;
    Exception error;
    int err;
  } cases[] = {
      {"base with errno", Exception(WithReason("Cannot write", ENOSPC), ENOSPC), ENOSPC},
      {"fixed text only", ENotEnoughRoom(), 0},
      {"library error with errno", EFCreateError("Cannot create file", EACCES), EACCES},
      {"missing volume", EMissingVolume("set.z01"), ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::error_code code = c.error.Code();
    EXPECT_EQ(code.value(), c.err);
    EXPECT_EQ(code.value(), c.error.Errno());
    EXPECT_EQ(static_cast<bool>(code), c.err != 0);
    if (c.err != 0) {
      EXPECT_EQ(code.category(), std::generic_category());
      EXPECT_EQ(code, std::errc(c.err));
    }
  }
  EXPECT_EQ(Exception("x", ENOSPC).Code(), std::errc::no_space_on_device);
  EXPECT_EQ(WithReason("Cannot write", ENOSPC), "Cannot write: No space left on device");
  EXPECT_EQ(WithReason("Cannot write", 0), "Cannot write");
}

// A full disk under a new archive: the error caught as the library's base class names the fixed
// text and the reason, and its code is ENOSPC.
TEST(Exceptions, AFullDiskReachesTheCallerWithItsReason) {
  TempDir src, dst;
  WriteFile(src / "a.txt", std::string(100000, 'a'));
  TZipWriter w;
  w.SetZipName(dst / "full.zip");
  w.PackLevel = 0;
  w.FilesList = {src / "a.txt"};
  DisarmFaults disarm;
  fault::FailWritesUnder(dst.Path().string(), 1000, ENOSPC);
  try {
    w.Zip();
    ADD_FAILURE() << "the full disk went unnoticed";
  } catch (const Exception& e) {
    const std::string text = e.what();
    EXPECT_EQ(e.Code(), std::errc::no_space_on_device) << text;
    EXPECT_NE(text.find(": " + e.Code().message()), std::string::npos) << text;
    EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
  }
}
