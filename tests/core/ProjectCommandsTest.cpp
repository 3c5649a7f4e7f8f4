// Tests of the project commands: a copied project names its archives after itself, so that it
// never writes the source project's archive names; a new name must be able to name a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/IniFile.h"
#include "core/ProjectCommands.h"
#include "core/ProjectRules.h"

namespace core {
namespace {

using testsupport::At;
using testsupport::TempDir;

// A valid form for a project named Docs: the prefix has blanks around it, which saving or copying
// trims, one source, and no password, so no password check can fail.
ProjectForm DocsTab(const std::string& fileName) {
  ProjectForm form;
  form.prefix = " Docs ";
  form.archivePath = fileName;
  form.sources = {"/home/a"};
  form.usePassword = false;
  return form;
}

// Copying renames the prefix part of the archive file name to the copy's trimmed name, keeps the
// number or date suffix, and stores the new prefix.
TEST(CopyProjectTest, CopyTakesItsNameAsPrefix) {
  struct Case {
    const char* label;
    // For the None case the blanks around the path are trimmed in the copy.
    std::string fileName;  // the source's file-name field
    std::string copied;    // the copy's file-name field afterwards
  };
  const Case cases[] = {
      {"Number", "/bak/Docs07.zip", "/bak/Copy of Docs07.zip"},
      {"Date", "/bak/Docs03-05_14h30m15s.zip", "/bak/Copy of Docs03-05_14h30m15s.zip"},
      {"None", " /bak/Docs.zip ", "/bak/Copy of Docs.zip"},
      // A name typed by hand stays for this run; the stored prefix names every later one.
      {"TypedByHand", "/bak/mine.zip", "/bak/mine.zip"},
  };
  // Each case uses a fresh folder, so the copy's section starts with nothing left over from an
  // earlier case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const DataFolder folder(dir.Path().string());
    std::vector<std::string> projects = {"Docs"};
    ProjectForm form = DocsTab(c.fileName);
    ASSERT_FALSE(SaveProject(folder, "Docs", form).has_value());
    // The copy's name is given with blanks around it; the list, the form's prefix and the new
    // section all use the trimmed name.
    ASSERT_FALSE(CopyProject(folder, projects, " Copy of Docs ", form).has_value());
    EXPECT_EQ(projects, (std::vector<std::string>{"Copy of Docs", "Docs"}));
    EXPECT_EQ(form.prefix, "Copy of Docs");
    EXPECT_EQ(form.archivePath, c.copied);

    const IniDocument doc = IniFile(folder.ProjectIni()).Load();
    EXPECT_EQ(doc.ReadString("Copy of Docs", kKeyPrefix), "Copy of Docs");
    EXPECT_EQ(doc.ReadString("Docs", kKeyPrefix), "Docs");
    // Only the folder part of the archive path is stored as the save path.
    EXPECT_EQ(doc.ReadString("Copy of Docs", kKeySavePath), "/bak/");
    ProjectForm loaded;
    // Loading the copy reads the stored prefix back, so later archive names come from the copy's
    // own name.
    ASSERT_TRUE(LoadProject(folder, "Copy of Docs", GlobalSettings(), At(2024, 3, 5), loaded));
    EXPECT_EQ(loaded.prefix, "Copy of Docs");
  }
}

// A form without sources fails validation, so the copy must return the message and leave the form,
// the project list and the file as they were.
TEST(CopyProjectTest, FailedCheckLeavesTabAndFilesAlone) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  std::vector<std::string> projects = {"Docs"};
  ProjectForm form = DocsTab("/bak/Docs1.zip");
  form.sources.clear();
  // The form's prefix and archive path stay untouched, because the check runs before any renaming.
  EXPECT_EQ(CopyProject(folder, projects, "Other", form), "Please select files to backup");
  EXPECT_EQ(form.prefix, " Docs ");
  EXPECT_EQ(form.archivePath, "/bak/Docs1.zip");
  EXPECT_EQ(projects, std::vector<std::string>{"Docs"});
  EXPECT_FALSE(IniFile(folder.ProjectIni()).Load().SectionExists("Other"));
}

// The expected message comes from ProjectNameProblem itself; if that accepted a name, the expected
// "(accepted)" would never equal the command's result, so this test also requires both names to be
// refused.
TEST(ProjectCommandsTest, RenameAndCopyRefuseANameThatIsAPath) {
  TempDir dir;
  const DataFolder folder(dir.Path().string());
  std::vector<std::string> projects = {"Docs"};
  ProjectForm form = DocsTab("/bak/Docs1.zip");
  ASSERT_FALSE(SaveProject(folder, "Docs", form).has_value());
  SaveProjectList(folder, projects);
  // Byte-for-byte snapshot of the file; neither command may write anything when the name is
  // refused.
  const std::string before = testsupport::ReadFile(folder.ProjectIni());
  for (const char* name : {"a/b", ".."}) {
    SCOPED_TRACE(name);
    const std::string expected = ProjectNameProblem(name).value_or("(accepted)");
    EXPECT_EQ(RenameProject(folder, projects, "Docs", name, form).value_or(""), expected);
    EXPECT_EQ(CopyProject(folder, projects, name, form).value_or(""), expected);
    EXPECT_EQ(form.prefix, " Docs ");
    EXPECT_EQ(projects, std::vector<std::string>{"Docs"});
    EXPECT_EQ(testsupport::ReadFile(folder.ProjectIni()), before);
  }
}

}  // namespace
}  // namespace core
