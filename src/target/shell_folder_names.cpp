// The table of special-folder names and their expansion.
#include "target/shell_folder_names.h"

namespace {
struct SpecialFolderName {
  std::string_view name;
  int csidl;
};

// Tested in this order; every later match replaces an earlier one, so the
// longest name wins (CSIDL_DESKTOPDIRECTORY over CSIDL_DESKTOP).
constexpr SpecialFolderName kSpecialFolderNames[] = {
    {"CSIDL_APPDATA", 0x1A},
    {"CSIDL_BITBUCKET", 0x0A},
    {"CSIDL_CONTROLS", 3},
    {"CSIDL_DESKTOP", 0},
    {"CSIDL_DESKTOPDIRECTORY", 0x10},
    {"CSIDL_DRIVES", 0x11},
    {"CSIDL_FAVORITES", 6},
    {"CSIDL_FONTS", 0x14},
    {"CSIDL_NETHOOD", 0x13},
    {"CSIDL_NETWORK", 0x12},
    {"CSIDL_PERSONAL", 5},
    {"CSIDL_PRINTERS", 4},
    {"CSIDL_PROFILE", 0x28},
    {"CSIDL_PROGRAM_FILES", 0x26},
    {"CSIDL_PROGRAMS", 2},
    {"CSIDL_RECENT", 8},
    {"CSIDL_SENDTO", 9},
    {"CSIDL_STARTMENU", 0x0B},
    {"CSIDL_STARTUP", 7},
    {"CSIDL_TEMPLATES", 0x15},
    {"CSIDL_WINDOWS", 0x24},
};
}  // namespace

std::string ExpandSpecialFolder(Shell& shell, std::string_view folderText) {
  if (folderText.empty()) return std::string();
  const SpecialFolderName* chosen = nullptr;
  for (const auto& row : kSpecialFolderNames)
    if (folderText.substr(0, row.name.size()) == row.name) chosen = &row;
  if (chosen == nullptr) return std::string();
  // The shell's path has no trailing backslash and the rest normally starts
  // with one, so nothing is put between them.
  return shell.SpecialFolderPath(chosen->csidl) + std::string(folderText.substr(chosen->name.size()));
}
