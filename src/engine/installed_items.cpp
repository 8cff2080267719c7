// Ordered, duplicate-free list of what the install run recorded.
#include "engine/installed_items.h"

#include <algorithm>

void InstalledItems::Add(const std::string& path, ItemOrigin origin) {
  // Contains scans the whole list, so each Add is linear in the items so far; Append skips that
  // scan.
  if (!Contains(path)) Append(path, origin);
}

void InstalledItems::Append(const std::string& path, ItemOrigin origin) { items_.push_back({path, origin}); }

bool InstalledItems::Contains(const std::string& path) const {
  return std::any_of(items_.begin(), items_.end(), [&](const InstalledItem& item) { return item.path == path; });
}
