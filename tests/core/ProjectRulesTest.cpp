// Tests of the rules of project names, home-folder expansion and the writable-folder check (the
// prefix, password and destination rules are shown through ValidateProject's table).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "core/DataFolder.h"
#include "core/ProjectRules.h"

namespace core {
namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

// In these cases blanks around a name, a backslash and "..." are accepted, while "/", "." or ".."
// even with blanks around it, a blank-only name and an embedded NUL are each refused with their
// own message.
TEST(ProjectNameProblemTest, RefusesWhatCannotBeAFileName) {
  struct Case {
    std::string name;
    const char* message;  // nullptr: accepted
  };
  // The NUL case is built with an explicit length because a plain literal would end the string at
  // the NUL.
  const Case cases[] = {
      {"Docs", nullptr},
      {" My docs ", nullptr},
      {"a.b", nullptr},
      {"...", nullptr},
      {"back\\slash", nullptr},
      {"a/b", "The project name must not contain \"/\"."},
      {"/", "The project name must not contain \"/\"."},
      {".", "The project name must not be \".\" or \"..\"."},
      {" .. ", "The project name must not be \".\" or \"..\"."},
      {" \t ", "The project name must not be empty or only blanks."},
      {std::string("a\0b", 3), "The project name must not contain a NUL character."},
  };
  for (const Case& c : cases) {
    const auto problem = ProjectNameProblem(c.name);
    if (c.message == nullptr) {
      // The streamed text is built only when the expectation fails, so *problem is read only when
      // a message exists.
      EXPECT_FALSE(problem) << c.name << ": " << *problem;
    } else {
      // value_or turns an unexpected acceptance into a readable mismatch instead of reading an
      // empty optional.
      EXPECT_EQ(problem.value_or("(accepted)"), c.message) << c.name;
    }
  }
}

// Outer blanks are trimmed, and HomeFolder() ends in a separator, so "~/bak/a.zip" becomes home
// plus "bak/a.zip"; "~other" and a tilde later in the path stay as written.
TEST(ExpandHomeFolderTest, OnlyALeadingTildeOfTheUser) {
  const std::string home = HomeFolder();
  EXPECT_EQ(ExpandHomeFolder(" ~ "), home);
  EXPECT_EQ(ExpandHomeFolder("~/bak/a.zip"), home + "bak/a.zip");
  EXPECT_EQ(ExpandHomeFolder("~other/a.zip"), "~other/a.zip");
  EXPECT_EQ(ExpandHomeFolder("/srv/~/a.zip"), "/srv/~/a.zip");
  // A destination passes when it expands to a full path; a relative name and an empty string are
  // refused.
  EXPECT_FALSE(DestinationProblem("~/a.zip"));
  EXPECT_TRUE(DestinationProblem("a.zip"));
  EXPECT_TRUE(DestinationProblem(""));
}

// Both levels of the missing path are created, and the trial file written to prove the folder
// writable is removed afterwards.
TEST(WritableFolderProblemTest, MakesAMissingFolderAndNamesWhatStopsIt) {
  TempDir dir;
  const std::string made = (dir.Path() / "new/deeper").string();
  EXPECT_FALSE(WritableFolderProblem(made));
  EXPECT_TRUE(std::filesystem::is_directory(made));
  EXPECT_TRUE(std::filesystem::is_empty(made));  // the trial file is gone

  WriteFile((dir.Path() / "file").string(), "x");
  // Creation under a regular file fails, and the message quotes the path followed by the system's
  // error text.
  const std::string underFile = (dir.Path() / "file/sub").string();
  EXPECT_EQ(WritableFolderProblem(underFile).value_or(""),
            "Cannot create the folder '" + underFile + "': Not a directory");
  EXPECT_FALSE(WritableFolderProblem(""));
}

}  // namespace
}  // namespace core
