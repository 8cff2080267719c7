// The package's records in memory: header block with its actions, file entries
// and their chunk lists. Text fields keep their fixed on-disk width; FieldText
// gives the text up to the first zero byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// Calls visit on every field of the fixed header block in file order: the
// text fields as char arrays, then reserved4 and requiresEdition as u32.
template <typename Header, typename Visit>
void ForEachHeaderField(Header& header, Visit&& visit) {
  visit(header.title);
  visit(header.information);
  visit(header.launchProgram);
  visit(header.launchArguments);
  visit(header.productKeyName);
  visit(header.makerKeyName);
  visit(header.reserved1);
  visit(header.reserved2);
  visit(header.editionKeyName);
  visit(header.reserved3);
  visit(header.targetExeNames);
  visit(header.uninstallDisplayName);
  visit(header.defaultInstallDir);
  visit(header.reserved4);
  visit(header.requiresEdition);
}

// The text of a fixed field: up to its first zero byte, or the whole width.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

// Puts text into a fixed field, zero-filling the rest. False when the text is
// longer than the field; the field then holds its first N bytes, as a field
// without a zero byte does.
template <std::size_t N>
[[nodiscard]] bool SetFieldText(char (&field)[N], std::string_view text) {
  const std::size_t length = text.size() < N ? text.size() : N;
  for (std::size_t i = 0; i < N; ++i) field[i] = i < length ? text[i] : '\0';
  return text.size() <= N;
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

// The bytes the entry's chunks take in the data area. In 64 bits: several
// chunks of up to 4 GiB each can pass 32.
inline uint64_t StoredBytes(const FileEntry& entry) {
  uint64_t total = 0;
  for (const ChunkRecord& chunk : entry.chunks) total += chunk.storedSize;
  return total;
}
