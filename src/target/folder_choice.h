// The user's choice of the install folder for a package that names no installed
// application: an explanation, then the shell's folder browser on the proposal,
// again and again until a folder is chosen or the user confirms to stop.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

inline constexpr std::size_t kMaxPathBytes = 260;

// 1: dir holds the chosen folder with a trailing backslash. 0: the user chose
// to stop; dir still holds the proposal.
[[nodiscard]] int ChooseInstallDir(Platform& platform, std::string& dir);

// Shows the folder browser (instruction: msg::kBrowseInstruction) with initialDir
// preselected. 1: out holds the chosen path, shorter than outSize. 2: cancelled,
// closed, or the path was too long.
[[nodiscard]] int BrowseForFolder(Platform& platform, const std::string& initialDir, std::string& out,
                                  std::size_t outSize);
