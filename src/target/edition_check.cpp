// The search for the edition marker and the check built on it.
#include "target/edition_check.h"

#include "common/path_text.h"
#include "platform/win32_codes.h"
#include "target/product_key.h"

namespace {
constexpr uint32_t kNameCapacity = 512;

bool HasValue(RegistryKey& key, std::string_view name) {
  uint32_t type = 0;
  uint32_t size = 0;
  return key.QueryValue(std::string(name), type, nullptr, size) == win32::kErrorSuccess;
}
}  // namespace

KeyOrValueMatch FindKeyOrValue(const CodePage& page, RegistryKey* key, std::string_view name) {
  KeyOrValueMatch match;
  if (key == nullptr) return match;
  if (HasValue(*key, name)) {
    match.key = key;
    return match;
  }
  for (uint32_t index = 0;; ++index) {
    std::string subkeyName;
    const uint32_t result = key->EnumKey(index, subkeyName, kNameCapacity);
    // A name too long for the buffer is skipped; any other error ends the
    // walk, so a key that fails every index cannot hold it forever.
    if (result == win32::kErrorMoreData) continue;
    if (result != win32::kErrorSuccess) break;
    if (EqualsIgnoreCase(page, subkeyName, name)) {
      match.key = key;
      return match;
    }
    auto subkey = key->Open(subkeyName, reg::kRead);
    if (!subkey) continue;
    match = FindKeyOrValue(page, subkey.get(), name);
    if (match.key == subkey.get()) match.ownedKey = std::move(subkey);
    if (match) return match;
  }
  return match;
}

StepFault CheckEdition(InstallerEngine& engine) {
  const PackageHeader& header = engine.header;
  if (FieldText(header.productKeyName).empty() || FieldText(header.editionKeyName).empty()) return std::nullopt;
  // A missing product key is reported later, by the product-key check.
  auto productKey = engine.platform.registry.Open(reg::kCurrentUser,
                                                  ProductKeyPath(engine.platform.codePage, engine.header), reg::kRead);
  if (!productKey) return std::nullopt;
  const bool found =
      static_cast<bool>(FindKeyOrValue(engine.platform.codePage, productKey.get(), FieldText(header.editionKeyName)));
  if (header.requiresEdition != 0 && !found) return Fault::Of(FaultKind::EditionMissing);
  if (header.requiresEdition == 0 && found) return Fault::Of(FaultKind::EditionPresent);
  return std::nullopt;
}
