// The library's errors keep their cause: the errno as a std::error_code beside the fixed text,
// and the reason in the text the user sees.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "TestSupport.h"
#include "base/ScopeExit.h"
#include "base/Stream.h"
#include "support/FaultyFiles.h"
#include "zip/Exceptions.h"
#include "zip/TZipWriter.h"

using namespace zip;
using testsupport::TempDir;
using testsupport::WriteFile;

// Code() is the errno in the generic category, so it compares with std::errc and the text of
// WithReason is its message; no errno gives an empty code, also in the errors' own constructors.
TEST(Exceptions, CodeCarriesTheErrnoOrNothing) {
  struct Case {
    const char* what;
    base::Exception error;
    int err;
  } cases[] = {
      {"base with errno", base::Exception(base::WithReason("Cannot write", ENOSPC), ENOSPC),
       ENOSPC},
      {"fixed text only", ENotEnoughRoom(), 0},
      {"library error with errno", base::EFCreateError("Cannot create file", EACCES), EACCES},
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
  EXPECT_EQ(base::Exception("x", ENOSPC).Code(), std::errc::no_space_on_device);
  EXPECT_EQ(base::WithReason("Cannot write", ENOSPC), "Cannot write: No space left on device");
  EXPECT_EQ(base::WithReason("Cannot write", 0), "Cannot write");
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
  const base::ScopeExit disarm([] { testsupport::fault::Disarm(); });
  testsupport::fault::FailWritesUnder(dst.Path().string(), 1000, ENOSPC);
  try {
    w.Zip();
    ADD_FAILURE() << "the full disk went unnoticed";
  } catch (const base::Exception& e) {
    const std::string text = e.what();
    EXPECT_EQ(e.Code(), std::errc::no_space_on_device) << text;
    EXPECT_NE(text.find(": " + e.Code().message()), std::string::npos) << text;
    EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
  }
}

// A full disk under extraction: the run ends with the fixed text and the reason, its code
// ENOSPC, whether the failing write comes while the data streams out (a large deflated entry)
// or when the last buffered bytes are flushed (a small encrypted entry, streamed too).
TEST(Exceptions, AFullDiskUnderExtractionReachesTheCallerWithItsReason) {
  struct Case {
    const char* what;
    std::size_t size;
    int level;
    std::string password;
  } cases[] = {
      {"large deflated entry, failing mid-stream", 6u << 20, 6, ""},
      {"small encrypted entry, failing at the last flush", 100000, 0, "pw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir src, dst;
    std::string data;
    for (std::size_t k = 0; data.size() < c.size; ++k) data += std::to_string(k * k) + ' ';
    WriteFile(src / "a.bin", data);
    TZipWriter w;
    w.SetZipName(src / "a.zip");
    w.PackLevel = c.level;
    w.Password = c.password;
    w.Encryption = EncryptionMethod::ZipCrypto;
    w.FilesList = {src / "a.bin"};
    ASSERT_EQ(w.Zip(), 1);

    TZipReader r;
    r.SetZipName(src / "a.zip");
    r.SetDestDir(dst.Path().string());
    r.Password = c.password;
    r.DoAll = true;
    const base::ScopeExit disarm([] { testsupport::fault::Disarm(); });
    testsupport::fault::FailWritesUnder(dst.Path().string(), 1000, ENOSPC);
    try {
      r.UnZip();
      ADD_FAILURE() << "the full disk went unnoticed";
    } catch (const base::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Cant write uncompressed file: No space left on device");
      EXPECT_EQ(e.Code(), std::errc::no_space_on_device);
    }
  }
}
