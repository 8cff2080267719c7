// Special folders, shortcuts as readable files, and the scripted folder browser.
#include "fakes/fake_shell.h"

namespace {
constexpr std::string_view kShortcutHeader = "[FakeShortcut]\r\n";
constexpr std::string_view kTargetKey = "Target=";
constexpr std::string_view kWorkingFolderKey = "WorkingFolder=";
}  // namespace

// Keeps a reference only, so the file system passed in must outlive this shell.
FakeShell::FakeShell(FakeFileSystem& files) : files_(files) {}

std::string FakeShell::SpecialFolderPath(int csidl) {
  // Every request is recorded, even for a CSIDL with no table entry, which yields an empty string.
  specialFolderRequests.push_back(csidl);
  auto it = specialFolders.find(csidl);
  return it == specialFolders.end() ? std::string() : it->second;
}

// The lines are joined with CRLF in the order header, Target, WorkingFolder, so ReadShortcut can
// split them back apart.
std::string FakeShell::ShortcutBytes(const std::string& targetPath, const std::string& workingFolder) {
  std::string bytes(kShortcutHeader);
  bytes.append(kTargetKey).append(targetPath).append("\r\n");
  bytes.append(kWorkingFolderKey).append(workingFolder).append("\r\n");
  return bytes;
}

ShortcutResult FakeShell::CreateShortcut(const std::string& linkPath, const std::string& workingFolder,
                                         const std::string& targetPath) {
  // The call is recorded before any scripted failure, so tests see attempts that saved nothing.
  shortcutCalls.push_back({linkPath, workingFolder, targetPath});
  ShortcutResult result;
  // This is set before the save is tried, so a failing working folder is reported even when saving
  // fails as well.
  result.workingFolderFailed = workingFolderFails;
  if (saveFails) return result;
  // Saving is a step of the installer's process: a dead one saves nothing.
  if (!files_.TakeStep("shell-save " + linkPath)) return result;
  // Opening exclusively means an existing file at linkPath makes the save fail and leaves that
  // file untouched.
  auto file = files_.OpenAsOtherProcess(linkPath, OpenMode::CreateExclusive);
  if (!file) return result;
  // When setting the working folder fails, the saved file holds an empty working folder, as
  // ShortcutFile describes.
  const std::string bytes = ShortcutBytes(targetPath, workingFolderFails ? std::string() : workingFolder);
  result.saved = file->Write(bytes.data(), static_cast<uint32_t>(bytes.size())) && file->Close();
  return result;
}

std::optional<ShortcutFile> FakeShell::ReadShortcut(const FakeFileSystem& files, const std::string& path) {
  const std::optional<std::string> bytes = files.ReadFile(path);
  // Only a file that begins with the exact header counts as a shortcut; anything else, or a
  // missing file, gives nullopt.
  if (!bytes || bytes->rfind(kShortcutHeader, 0) != 0) return std::nullopt;
  ShortcutFile shortcut;
  std::size_t pos = kShortcutHeader.size();
  while (pos < bytes->size()) {
    std::size_t end = bytes->find("\r\n", pos);
    // A last line without CRLF runs to the end of the data; pos then passes the size and the loop
    // ends.
    if (end == std::string::npos) end = bytes->size();
    const std::string_view line(bytes->data() + pos, end - pos);
    // A line may repeat a key, and the later one wins; lines with unknown keys are skipped.
    if (line.rfind(kTargetKey, 0) == 0) shortcut.target = std::string(line.substr(kTargetKey.size()));
    if (line.rfind(kWorkingFolderKey, 0) == 0)
      shortcut.workingFolder = std::string(line.substr(kWorkingFolderKey.size()));
    pos = end + 2;
  }
  return shortcut;
}

std::optional<std::string> FakeShell::BrowseForFolder(const std::string& instruction, const std::string& initialDir) {
  browseCalls.push_back({instruction, initialDir});
  // An empty queue means the user cancels; a queued nullopt cancels just that one browse.
  if (browseAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = browseAnswers.front();
  browseAnswers.pop_front();
  return answer;
}
