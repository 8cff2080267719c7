// The target's own key under HKEY_CURRENT_USER: Software, the maker's key, the
// product's key. Its presence is required once the target's folder is known.
#pragma once

#include <string>

#include "app/installer_engine.h"

// "Software\" + makerKeyName, made to end in a backslash, + productKeyName.
std::string ProductKeyPath(const InstallerEngine& engine);

// Non-zero when the product key opens for reading or no product is named;
// otherwise shows message 153 and returns 0.
[[nodiscard]] int CheckProductKey(InstallerEngine& engine);
