// Settings a package carries as action pairs (format.h), read from its header.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "package/records.h"

// The pause after each entry of the install run: the first A_ENTRY_PAUSE pair
// whose argument is a number of milliseconds up to kMaxEntryPauseMs, else
// kDefaultEntryPauseMs.
[[nodiscard]] uint32_t EntryPauseMilliseconds(const PackageHeader& header);

// Decimal digits only, up to kMaxEntryPauseMs; nothing otherwise.
[[nodiscard]] std::optional<uint32_t> ParseEntryPause(std::string_view text);
