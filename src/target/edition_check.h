// The edition check: a package for the expansion edition needs the edition
// marker (a value or subkey at any depth below the product key), a package for
// the base edition must not find it.
#pragma once

#include <memory>
#include <string_view>

#include "common/code_page.h"
#include "engine/installer_engine.h"
#include "messages/fault.h"
#include "platform/registry.h"

// Where FindKeyOrValue found the name: the searched key itself, or a key below
// it that the match owns.
struct KeyOrValueMatch {
  RegistryKey* key = nullptr;  // null when the name was found nowhere
  std::unique_ptr<RegistryKey> ownedKey;
  explicit operator bool() const { return key != nullptr; }
};

// Depth-first: at each level a value called name first (as the registry
// compares value names), then the subkeys in enumeration order, a subkey
// called name (ignoring case) ending the search at the key that holds it.
KeyOrValueMatch FindKeyOrValue(const CodePage& page, RegistryKey* key, std::string_view name);

// Nothing when the package fits the installed edition or there is nothing to
// check; EditionMissing or EditionPresent otherwise.
[[nodiscard]] StepFault CheckEdition(InstallerEngine& engine);
