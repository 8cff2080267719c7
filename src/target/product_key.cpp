// Forming and checking the product key path.
#include "target/product_key.h"

#include "common/path_text.h"

std::string ProductKeyPath(const CodePage& page, const PackageHeader& header) {
  std::string path = "Software\\" + FieldText(header.makerKeyName);
  // A maker name "Maker" and product "Product" give "Software\Maker\Product"; a maker name already
  // ending with a backslash is not given a second one.
  EnsureTrailingSeparator(page, path);
  return path + FieldText(header.productKeyName);
}

StepFault CheckProductKey(InstallerEngine& engine) {
  if (FieldText(engine.header.productKeyName).empty()) return std::nullopt;
  // The key is opened for reading only to prove it exists; the returned owner is dropped at once.
  if (!engine.platform.registry.Open(reg::kCurrentUser, ProductKeyPath(engine.platform.codePage, engine.header),
                                     reg::kRead))
    return Fault::Of(FaultKind::RegistryMissing);
  return std::nullopt;
}
