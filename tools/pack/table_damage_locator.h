// Where a package that the installer's reader refuses is damaged. The reader
// only shows its message; this walks the same layout again with the reader's
// own record functions and names the first record that fails, with its offset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TableDamage {
  std::optional<uint64_t> offset;  // none when there is no package at all
  std::string description;         // UTF-8, one line
};

// The first damage in front of the data area or in its extent; nothing when the
// layout is sound (the refusal then had another cause).
std::optional<TableDamage> LocateTableDamage(const std::string& path, unsigned codePage);
