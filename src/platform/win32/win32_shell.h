// Special folders, shell links and the folder browser through the Windows shell.
#pragma once

#include "platform/shell.h"

class Win32Shell final : public Shell {
 public:
  std::string SpecialFolderPath(int csidl) override;
  ShortcutResult CreateShortcut(const std::string& linkPath, const std::string& workingFolder,
                                const std::string& targetPath) override;
  std::optional<std::string> BrowseForFolder(const std::string& instruction, const std::string& initialDir) override;
};
