// Forming and checking the product key path.
#include "target/product_key.h"

#include "common/path_text.h"

std::string ProductKeyPath(const InstallerEngine& engine) {
  std::string path = "Software\\" + FieldText(engine.header.makerKeyName);
  EnsureTrailingSeparator(engine.platform.codePage, path);
  return path + FieldText(engine.header.productKeyName);
}

StepFault CheckProductKey(InstallerEngine& engine) {
  if (FieldText(engine.header.productKeyName).empty()) return std::nullopt;
  if (!engine.platform.registry.Open(reg::kCurrentUser, ProductKeyPath(engine), reg::kRead))
    return Fault::Of(FaultKind::RegistryMissing);
  return std::nullopt;
}
