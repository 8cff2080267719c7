// Registry keys named by one text, their registry path: a predefined root's
// name, then the subkey path ("HKEY_LOCAL_MACHINE\Software\..."). Splits such
// paths double-byte aware and opens keys from them read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/code_page.h"
#include "platform/registry.h"

// The first component, without separator.
std::string FirstPathComponent(const CodePage& page, std::string_view path);

// The last component, without separator; empty for a path of one component.
std::string LastPathComponent(const CodePage& page, std::string_view path);

struct RootKey {
  uint32_t handle = 0;  // 0 when the first component names no predefined root
  std::string text;     // the first component with a trailing backslash
};

// The predefined root that the path's first component names, compared without
// regard to case.
RootKey ParseRootKey(const CodePage& page, std::string_view path);

// The key opened with KEY_READ; null when the root is unknown or the key can't
// be opened. The rest of the path after the root goes to the registry as
// written (a slash there is part of a key name).
std::unique_ptr<RegistryKey> OpenKeyPath(Registry& registry, const CodePage& page, std::string_view path);
