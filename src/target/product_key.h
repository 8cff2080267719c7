// The target's own key under HKEY_CURRENT_USER: Software, the maker's key, the
// product's key. Its presence is required once the target's folder is known.
#pragma once

#include <string>

#include "engine/installer_engine.h"
#include "messages/fault.h"

// "Software\" + makerKeyName, made to end in a backslash, + productKeyName.
std::string ProductKeyPath(const CodePage& page, const PackageHeader& header);

// Nothing when the product key opens for reading or no product is named;
// RegistryMissing otherwise.
[[nodiscard]] StepFault CheckProductKey(InstallerEngine& engine);
