// The fakes beside the file system: texts in either code page, scripted
// message-box and folder-browser answers, and shortcut files that read back.
#include "fakes/fake_platform.h"

#include <gtest/gtest.h>

#include "fakes/test_text.h"
#include "platform/win32_codes.h"

namespace {

// The default platform uses code page 932; 950 is given explicitly. Message 128 comes back encoded
// in each platform's own page.
TEST(FakePlatform, TextsFollowTheCodePage) {
  FakePlatform japanese;
  FakePlatform chinese(950);
  EXPECT_EQ(japanese.ui.LoadMessage(128), Cp932("データインストーラ"));
  EXPECT_EQ(chinese.ui.LoadMessage(128), Cp950("資料安裝程式"));
  EXPECT_EQ(japanese.ui.LoadMessage(138), "");  // no such id
  EXPECT_EQ(chinese.platform.codePage.Number(), 950u);
}

// Scripted answers are taken in order. Once the script is used up, a yes/no box is answered Yes
// and an OK box OK. Every box is recorded with its text and type.
TEST(FakePlatform, MessageBoxesAreRecordedAndAnsweredFromTheScript) {
  FakePlatform fake;
  fake.ui.answers = {win32::kIdNo};
  EXPECT_EQ(fake.ui.MessageBox("stop?", "t", win32::kMbYesNo), win32::kIdNo);
  EXPECT_EQ(fake.ui.MessageBox("stop?", "t", win32::kMbYesNo), win32::kIdYes);
  EXPECT_EQ(fake.ui.MessageBox("done", "t", win32::kMbOk), win32::kIdOk);
  EXPECT_EQ(fake.ui.Texts(), (std::vector<std::string>{"stop?", "stop?", "done"}));
  EXPECT_EQ(fake.ui.Boxes()[2].type, win32::kMbOk);
}

TEST(FakePlatform, ShellAnswersFromItsScriptAndWritesReadableShortcuts) {
  FakePlatform fake;
  fake.shell.specialFolders[0x19] = "C:\\Desktop";
  fake.files.PutFolder("C:\\Desktop");
  EXPECT_EQ(fake.shell.SpecialFolderPath(0x19), "C:\\Desktop");
  // An id without a scripted entry gives an empty path, not an error.
  EXPECT_EQ(fake.shell.SpecialFolderPath(0x00), "");
  const ShortcutResult saved = fake.shell.CreateShortcut("C:\\Desktop\\G.lnk", "C:\\Game\\", "C:\\Game\\g.exe");
  EXPECT_TRUE(saved.saved);
  EXPECT_EQ(FakeShell::ReadShortcut(fake.files, "C:\\Desktop\\G.lnk")->target, "C:\\Game\\g.exe");
  // A shortcut in a folder that does not exist is reported as not saved.
  EXPECT_FALSE(fake.shell.CreateShortcut("C:\\Nowhere\\G.lnk", "", "x").saved);
  EXPECT_EQ(fake.files.CallCount(FsOp::Open), 0u);  // the shell's writes are not the installer's calls
  // Browse answers are used up in order, and after the last one the call returns nullopt as if the
  // user had cancelled. Every call is recorded all the same.
  fake.shell.browseAnswers = {std::string("D:\\Chosen")};
  EXPECT_EQ(fake.shell.BrowseForFolder("pick", "C:\\"), "D:\\Chosen");
  EXPECT_EQ(fake.shell.BrowseForFolder("pick", "C:\\"), std::nullopt);
  EXPECT_EQ(fake.shell.browseCalls.size(), 2u);
}

TEST(FakePlatform, SystemRecordsAndNamesErrors) {
  FakePlatform fake;
  // Codes listed here get an empty text; every other code gets "system error N".
  fake.system.codesWithoutText = {1234};
  EXPECT_EQ(fake.system.FormatSystemError(32), "system error 32");
  EXPECT_EQ(fake.system.FormatSystemError(1234), "");
  fake.system.startProcessSucceeds = false;
  EXPECT_FALSE(fake.system.StartProcess("m", "c", "d"));
  // The sleep is recorded rather than waited for.
  fake.system.Sleep(1000);
  EXPECT_EQ(fake.system.sleeps, std::vector<uint32_t>{1000});
}

}  // namespace
