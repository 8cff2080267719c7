// The Windows shell: special folders, shell links and the folder browser.
#pragma once

#include <optional>
#include <string>

struct ShortcutResult {
  bool saved = false;                // IPersistFile::Save succeeded
  bool workingFolderFailed = false;  // IShellLinkA::SetWorkingDirectory failed
};

class Shell {
 public:
  virtual ~Shell() = default;
  // SHGetSpecialFolderLocation + SHGetPathFromIDListA; empty when the folder has
  // no file-system path or the calls fail.
  virtual std::string SpecialFolderPath(int csidl) = 0;
  // The shell-link sequence: CoInitialize, CoCreateInstance(ShellLink),
  // SetPath, SetWorkingDirectory, IPersistFile::Save (replacing an existing
  // file), CoUninitialize. A failed SetWorkingDirectory does not stop the save;
  // the caller tells the user.
  virtual ShortcutResult CreateShortcut(const std::string& linkPath, const std::string& workingFolder,
                                        const std::string& targetPath) = 0;
  // SHBrowseForFolderA with the instruction text and initialDir preselected,
  // file-system folders only; the chosen path, or empty on cancel. The
  // process's current directory is the same afterwards.
  virtual std::optional<std::string> BrowseForFolder(const std::string& instruction, const std::string& initialDir) = 0;
};
