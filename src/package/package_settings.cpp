// A setting's pair that cannot be read is passed over as an unknown one is:
// the package then behaves as one that says nothing.
#include "package/package_settings.h"

std::optional<uint32_t> ParseEntryPause(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint32_t(c - '0');
  }
  if (value > format::kMaxEntryPauseMs) return std::nullopt;
  return value;
}

uint32_t EntryPauseMilliseconds(const PackageHeader& header) {
  for (const ActionPair& action : header.actions) {
    if (action.keyword != format::kEntryPauseKeyword) continue;
    if (const std::optional<uint32_t> pause = ParseEntryPause(action.argument)) return *pause;
  }
  return format::kDefaultEntryPauseMs;
}
