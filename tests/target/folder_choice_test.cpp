// The install-folder choice: explanation, browser on the proposal, and the
// question whether to stop after a cancel.
#include "target/folder_choice.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "fakes/test_text.h"
#include "messages/message_ids.h"
#include "platform/win32_codes.h"

namespace {
// dir is the proposal, passed in and updated by the call. Text reads a message from the fake UI,
// so expectations follow whatever wording it holds.
class FolderChoice : public ::testing::Test {
 protected:
  std::string Text(msg::Id id) { return fake.ui.LoadMessage(id); }

  FakePlatform fake;
  std::string dir = "C:\\Program Files\\Game\\";
};

// A backslash is added unless the path already ends in one. Under 932 the 0x5C trail byte of "ソ"
// does not count, so that folder still gets one. Each run shows the explanation once and browses
// from the proposal.
TEST_F(FolderChoice, ChosenFolderGetsATrailingBackslash) {
  const std::string so = Cp932("ソ");  // trail byte 0x5C
  struct Case {
    std::string chosen, result;
  } cases[] = {{"D:\\Games", "D:\\Games\\"}, {"D:\\", "D:\\"}, {"D:\\" + so, "D:\\" + so + "\\"}};
  for (const auto& c : cases) {
    std::string answer = dir;
    fake.shell.browseAnswers = {c.chosen};
    EXPECT_EQ(ChooseInstallDir(fake.platform, answer), 1);
    EXPECT_EQ(answer, c.result);
  }
  EXPECT_EQ(fake.ui.Texts(), std::vector<std::string>(3, Text(msg::kChooseFolder)));
  ASSERT_EQ(fake.shell.browseCalls.size(), 3u);
  EXPECT_EQ(fake.shell.browseCalls[0].instruction, Text(msg::kBrowseInstruction));
  EXPECT_EQ(fake.shell.browseCalls[0].initialDir, dir);
}

// The first answer confirms the explanation box. A cancel then brings the stop question as a
// yes/no box, and No browses again starting from the unchanged proposal.
TEST_F(FolderChoice, CancelThenNoAsksAgainOnTheSameProposal) {
  fake.shell.browseAnswers = {std::nullopt, std::string("E:\\Other")};
  fake.ui.answers = {win32::kIdOk, win32::kIdNo};
  EXPECT_EQ(ChooseInstallDir(fake.platform, dir), 1);
  EXPECT_EQ(dir, "E:\\Other\\");
  EXPECT_EQ(fake.ui.Texts(),
            (std::vector<std::string>{Text(msg::kChooseFolder), Text(msg::kAskStop), Text(msg::kChooseFolder)}));
  EXPECT_EQ(fake.ui.Boxes()[1].type, win32::kMbYesNo);
  ASSERT_EQ(fake.shell.browseCalls.size(), 2u);
  EXPECT_EQ(fake.shell.browseCalls[1].initialDir, "C:\\Program Files\\Game\\");
}

// With no queued answers the stop question is taken as Yes. The call returns 0 and dir keeps the
// proposal.
TEST_F(FolderChoice, CancelThenYesStopsWithTheProposalKept) {
  fake.shell.browseAnswers = {std::nullopt};
  EXPECT_EQ(ChooseInstallDir(fake.platform, dir), 0);
  EXPECT_EQ(dir, "C:\\Program Files\\Game\\");
  EXPECT_EQ(fake.ui.Texts(), (std::vector<std::string>{Text(msg::kChooseFolder), Text(msg::kAskStop)}));
}

// 3 + 257 = 260 bytes is handled like a cancel, so the stop question comes and No browses again. 3
// + 256 = 259 bytes is taken and gets its backslash.
TEST_F(FolderChoice, PathTooLongCountsAsCancel) {
  std::string tooLong = "D:\\" + std::string(257, 'a');  // 260 bytes: no room for the NUL
  std::string fits = "D:\\" + std::string(256, 'a');
  fake.shell.browseAnswers = {tooLong, fits};
  fake.ui.answers = {win32::kIdOk, win32::kIdNo};
  EXPECT_EQ(ChooseInstallDir(fake.platform, dir), 1);
  EXPECT_EQ(dir, fits + "\\");
  EXPECT_EQ(fake.shell.browseCalls.size(), 2u);
}
}  // namespace
