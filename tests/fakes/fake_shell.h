// The Windows shell for unit tests: special folders by CSIDL from a table,
// shortcuts saved as small text files in the fake file system (so a test can
// read back target and working folder), scripted failures of the shell-link
// steps, and folder-browser answers from a script.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fakes/fake_file_system.h"
#include "platform/shell.h"

namespace csidl {
inline constexpr int kDesktop = 0x00;
inline constexpr int kProgramFiles = 0x26;
inline constexpr int kCommonDesktopDirectory = 0x19;
}  // namespace csidl

// What a saved fake shortcut holds.
struct ShortcutFile {
  std::string target;
  std::string workingFolder;  // empty when setting it failed
};

class FakeShell : public Shell {
 public:
  // Shortcuts are written into files; the writes obey its rules (missing
  // folder, read-only file, sharing) but are not counted as the run's calls,
  // since the shell writes them, not the installer.
  explicit FakeShell(FakeFileSystem& files);

  std::string SpecialFolderPath(int csidl) override;
  ShortcutResult CreateShortcut(const std::string& linkPath, const std::string& workingFolder,
                                const std::string& targetPath) override;
  std::optional<std::string> BrowseForFolder(const std::string& instruction, const std::string& initialDir) override;

  // The saved shortcut at path, or empty when there is none or it is no fake shortcut.
  static std::optional<ShortcutFile> ReadShortcut(const FakeFileSystem& files, const std::string& path);
  // The bytes CreateShortcut saves, for tests that place a shortcut beforehand.
  static std::string ShortcutBytes(const std::string& targetPath, const std::string& workingFolder);

  // Scripted answers.
  std::map<int, std::string> specialFolders;             // CSIDL -> path without trailing separator
  bool workingFolderFails = false;                       // IShellLinkA::SetWorkingDirectory fails
  bool saveFails = false;                                // IPersistFile::Save fails
  std::deque<std::optional<std::string>> browseAnswers;  // empty: the user cancels

  // Records.
  std::vector<int> specialFolderRequests;
  struct ShortcutCall {
    std::string linkPath;
    std::string workingFolder;
    std::string targetPath;
  };
  std::vector<ShortcutCall> shortcutCalls;
  struct BrowseCall {
    std::string instruction;
    std::string initialDir;
  };
  std::vector<BrowseCall> browseCalls;

 private:
  FakeFileSystem& files_;
};
