// Read access to the real registry through the advapi32 -A calls, in the
// system's ANSI code page.
#pragma once

#include "platform/registry.h"

class Win32Registry final : public Registry {
 public:
  std::unique_ptr<RegistryKey> Open(uint32_t root, const std::string& path, uint32_t access) override;
};
