// The package's records in memory: header block with its actions, file entries
// and their chunk lists. Text fields keep their fixed on-disk width; FieldText
// gives the text up to the first zero byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/format.h"

inline constexpr uint32_t ENTRY_MAKE_SHORTCUT = format::kEntryMakeShortcut;
inline constexpr uint32_t ENTRY_SKIP_DATA = format::kEntrySkipData;

struct ActionPair {
  std::string keyword;
  std::string argument;
};

struct PackageHeader {
  char title[format::kTitleWidth] = {};
  char information[format::kInformationWidth] = {};
  char launchProgram[format::kLaunchProgramWidth] = {};
  char launchArguments[format::kLaunchArgumentsWidth] = {};
  char productKeyName[format::kProductKeyNameWidth] = {};
  char makerKeyName[format::kMakerKeyNameWidth] = {};
  char reserved1[format::kReserved1Width] = {};
  char reserved2[format::kReserved2Width] = {};
  char editionKeyName[format::kEditionKeyNameWidth] = {};
  char reserved3[format::kReserved3Width] = {};
  char targetExeNames[format::kTargetExeNamesWidth] = {};
  char uninstallDisplayName[format::kUninstallDisplayNameWidth] = {};
  char defaultInstallDir[format::kDefaultInstallDirWidth] = {};
  uint32_t reserved4 = 0;
  uint32_t requiresEdition = 0;
  std::vector<ActionPair> actions;
};

// The text of a fixed field: up to its first zero byte, or the whole width.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

struct ChunkRecord {
  uint32_t unpackedSize = 0;
  uint32_t storedSize = 0;
};

struct FileEntry {
  std::string name;          // relative to the install folder
  std::string shortcutName;  // used when flags hold ENTRY_MAKE_SHORTCUT
  std::vector<ChunkRecord> chunks;
  uint32_t size = 0;
  uint32_t reserved = 0;
  uint32_t flags = 0;
};
