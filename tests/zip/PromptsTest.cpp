// The library asks the user only through the reader's Prompts: the next disk of a spanned set,
// the archive and destination choices, replacing an existing file. With no handler set every
// such question is answered as a cancel (or "no"); a handler set by the owner gets the question.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TestArchive.h"
#include "TestSupport.h"
#include "zip/Exceptions.h"
#include "zip/Prompts.h"
#include "zip/TZipReader.h"

using namespace zip;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::TestArchive;
using testsupport::WriteFile;

TEST(Prompts, WithoutHandlersEveryQuestionCancels) {
  TempDir tmp;
  WriteFile(tmp / "a.zip", TestArchive().Add({"f.txt", "new"}).Finish());
  WriteFile(tmp / "out/f.txt", "old");
  TZipReader r;

  // The next disk of a spanned set (the default next-disk handler, also the writer's).
  r.SetMultiMode(TMultiMode::mmSpan);
  std::string disk = "set.zip";
  r.OnGetNextDisk(r, 2, disk);
  EXPECT_EQ(disk, "") << "no handler: the request is cancelled";
  std::vector<std::string> asked;
  r.Prompts.messageBox = [&](const std::string& text, const std::string&, MsgKind, MsgButtons) {
    asked.push_back(text);
    return MsgResult::OK;
  };
  disk = "set.zip";
  r.OnGetNextDisk(r, 2, disk);
  r.Prompts.messageBox = nullptr;
  EXPECT_EQ(disk, "set.zip");
  EXPECT_EQ(asked, std::vector<std::string>{"Please insert disk 2 of the multi-disk set."});
  r.SetMultiMode(TMultiMode::mmNone);

  // Choosing the archive or the destination.
  EXPECT_THROW(r.SetZipName(tmp / "?"), EUserCanceled);
  EXPECT_THROW(r.SetDestDir("?"), EUserCanceled);
  r.Prompts.fileDialog = [&](const FileDialogRequest& request) -> std::optional<std::string> {
    return request.kind == FileDialogRequest::Kind::Folder ? tmp / "out" : tmp / "a.zip";
  };
  r.SetZipName(tmp / "?");
  r.SetDestDir("?");
  r.Prompts.fileDialog = nullptr;
  EXPECT_EQ(r.ZipName(), tmp / "a.zip");
  EXPECT_EQ(r.DestDir(), tmp / "out");

  // Replacing an existing file: not replaced.
  r.OverwriteMode = TUZOverwriteMode::Prompt;
  r.DoAll = true;
  EXPECT_EQ(r.UnZip(), 0);
  EXPECT_EQ(ReadFile(tmp / "out/f.txt"), "old");
  EXPECT_EQ(r.UnZipCounts().skipped, 1);
}
