// A publisher's manifest (TOML) turned into a checked description of the
// package to build: header texts already in the package's code page and within
// their fields, actions, and the entries in table order with their sources.
// Every problem is reported as one line naming the manifest field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/records.h"
#include "tools/pack/stream_encoder.h"

inline constexpr uint32_t kDefaultChunkSize = 2u << 20;
inline constexpr uint32_t kMinChunkSize = 1u << 10;
inline constexpr uint32_t kMaxChunkSize = 64u << 20;

struct ManifestEntry {
  std::string field;  // where the entry was declared, for later messages
  std::string where;  // "manifest.toml:12: files[3].source", the start of a later message
  // Empty for an entry kept when present. Text, not a std::filesystem::path,
  // which keeps a parsed copy of every component: for 100,000 files that
  // would be most of pack's memory.
  std::string source;
  uint64_t size = 0;            // the source's size when the manifest was read
  std::string name;             // package name: code page, '\' separators
  std::string displayName;      // the same name in UTF-8, for messages
  std::string shortcutName;     // code page; empty unless ENTRY_MAKE_SHORTCUT
  std::string shortcutDisplay;  // the same in UTF-8, as the manifest gives it
  uint32_t flags = 0;
  bool keepWhenPresent = false;  // size 0, no data: the installer keeps an existing file
};

struct Manifest {
  unsigned codePage = 932;
  uint32_t chunkSize = kDefaultChunkSize;
  CompressionLevel compression = CompressionLevel::Normal;
  // The installer's pause after each entry; empty: the package says nothing
  // and the installer pauses for format::kDefaultEntryPauseMs.
  std::optional<uint32_t> entryPauseMs;
  PackageHeader header;  // texts in codePage, actions included (the pause's pair last)
  std::vector<ManifestEntry> entries;
  // Things a publisher should know that do not stop the build (hidden files
  // taken in, empty sources, links followed out of a folder): one line each.
  std::vector<std::string> notes;
};

// Reads and checks the manifest; sources are looked up relative to its folder,
// and each must be a regular file that can be opened and fits a package entry.
// Throws PackError naming the file, line and field, and the system's reason.
Manifest LoadManifest(const std::filesystem::path& path);

// The same from text in memory; sourceName prefixes every message.
Manifest ParseManifest(std::string_view text, const std::filesystem::path& baseFolder, const std::string& sourceName);

// "store", "normal", "best".
std::optional<CompressionLevel> CompressionLevelFromName(std::string_view name);
std::string_view CompressionLevelName(CompressionLevel level);
