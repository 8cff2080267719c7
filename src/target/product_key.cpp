// Forming and checking the product key path.
#include "target/product_key.h"

#include "common/path_text.h"
#include "ui/show_message.h"

std::string ProductKeyPath(const InstallerEngine& engine) {
  std::string path = "Software\\" + FieldText(engine.header.makerKeyName);
  EnsureTrailingSeparator(engine.platform.codePage, path);
  return path + FieldText(engine.header.productKeyName);
}

int CheckProductKey(InstallerEngine& engine) {
  if (FieldText(engine.header.productKeyName).empty()) return 1;
  if (!engine.platform.registry.Open(reg::kCurrentUser, ProductKeyPath(engine), reg::kRead)) {
    ShowMessageId(engine.platform.ui, msg::kRegistryMissing);
    return 0;
  }
  return 1;
}
