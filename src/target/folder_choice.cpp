// The folder-choice loop over message boxes and the shell's folder browser.
#include "target/folder_choice.h"

#include "common/path_text.h"
#include "messages/show_message.h"

namespace {
constexpr int kChosen = 1;
constexpr int kNotChosen = 2;
}  // namespace

int BrowseForFolder(Platform& platform, const std::string& initialDir, std::string& out, std::size_t outSize) {
  const std::string instruction = platform.ui.LoadMessage(msg::kBrowseInstruction);
  const auto chosen = platform.shell.BrowseForFolder(instruction, initialDir);
  // A path of outSize bytes or more counts as not chosen, so with 260 a 260-character path is
  // refused and out keeps its old text.
  if (!chosen || chosen->size() >= outSize) return kNotChosen;
  out = *chosen;
  return kChosen;
}

int ChooseInstallDir(Platform& platform, std::string& dir) {
  const std::string proposal = dir;
  for (;;) {
    ShowMessageId(platform.ui, msg::kChooseFolder);
    if (BrowseForFolder(platform, proposal, dir, kMaxPathBytes) == kChosen) {
      // "C:\Games" becomes "C:\Games\", while a root such as "C:\" already ends with one and is
      // left alone.
      if (!EndsWithSeparator(platform.codePage, dir)) dir += '\\';
      return 1;
    }
    // Answering No starts another round with the explanation and the browser on the same proposal.
    if (ShowMessageId(platform.ui, msg::kAskStop, win32::kMbYesNo) == win32::kIdYes) return 0;
  }
}
