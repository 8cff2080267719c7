// One value read from a registry key: its type, its size and, for the types
// the installer can use, its data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "platform/registry.h"

class RegistryValue {
 public:
  // Queries type and size, then the data into storage of that size (strings,
  // binary and multi-strings) or of 4 bytes (the two DWORD types). Any other
  // type succeeds at once without data. False when the value is missing or its
  // data could not be read; the previous data are released either way.
  [[nodiscard]] bool Read(RegistryKey& key, const std::string& valueName);

  uint32_t type = 0;
  uint32_t size = 0;          // as the registry reported it
  std::vector<uint8_t> data;  // empty for types whose data are not read
};

// Opens path read-only, reads the value, closes the key.
[[nodiscard]] bool ReadValueAt(Registry& registry, const CodePage& page, std::string_view path,
                               const std::string& valueName, RegistryValue& value);

// The text of a REG_SZ value: its data up to the first NUL. Callers check the
// type first.
std::string ValueToText(const RegistryValue& value);
