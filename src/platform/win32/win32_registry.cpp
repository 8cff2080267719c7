// Registry keys as owned HKEYs: every key this file opens is closed by
// RegCloseKey when its RegistryKey goes away.
#include "platform/win32/win32_registry.h"

#include <vector>

#include "platform/win32/win32_handles.h"

namespace {
// Null is the failure value of an HKEY here. Only keys that OpenKey opens are wrapped, so the
// predefined roots are never passed to RegCloseKey.
struct RegistryKeyTraits {
  using Value = HKEY;
  static Value Empty() { return nullptr; }
  static void Close(Value value) { ::RegCloseKey(value); }
};
using UniqueRegistryKey = UniqueObject<RegistryKeyTraits>;

// The predefined roots are sign-extended 32-bit constants.
HKEY PredefinedKey(uint32_t root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root))); }

// Declared ahead because Win32RegistryKey::Open needs it, while OpenKey itself builds a
// Win32RegistryKey.
std::unique_ptr<RegistryKey> OpenKey(HKEY parent, const std::string& path, uint32_t access);

class Win32RegistryKey final : public RegistryKey {
 public:
  explicit Win32RegistryKey(UniqueRegistryKey key) : key_(std::move(key)) {}

  uint32_t QueryValue(const std::string& name, uint32_t& type, uint8_t* data, uint32_t& dataSize) override {
    DWORD valueType = 0;
    // The system reads size as the buffer's capacity and writes back the value's size, so on
    // ERROR_MORE_DATA the caller learns how much to allocate.
    DWORD size = dataSize;
    const LONG result = ::RegQueryValueExA(key_.get(), name.c_str(), nullptr, &valueType, data, &size);
    type = valueType;
    dataSize = size;
    return static_cast<uint32_t>(result);
  }

  uint32_t EnumKey(uint32_t index, std::string& name, uint32_t nameCapacity) override {
    // One byte more than the capacity, zero-filled, while length tells the system that only
    // nameCapacity characters fit.
    std::vector<char> buffer(nameCapacity + 1, '\0');
    DWORD length = nameCapacity;
    const LONG result = ::RegEnumKeyExA(key_.get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    // The name changes only on success, and the length is clamped to the capacity before copying.
    if (result == ERROR_SUCCESS) name.assign(buffer.data(), length < nameCapacity ? length : nameCapacity);
    return static_cast<uint32_t>(result);
  }

  uint32_t EnumValue(uint32_t index, std::string& name, uint32_t nameCapacity, uint32_t& type, uint8_t* data,
                     uint32_t& dataSize) override {
    std::vector<char> buffer(nameCapacity + 1, '\0');
    DWORD length = nameCapacity;
    DWORD valueType = 0;
    DWORD size = dataSize;
    const LONG result = ::RegEnumValueA(key_.get(), index, buffer.data(), &length, nullptr, &valueType, data, &size);
    if (result == ERROR_SUCCESS) name.assign(buffer.data(), length < nameCapacity ? length : nameCapacity);
    // Type and size are passed back whatever the result, as QueryValue does.
    type = valueType;
    dataSize = size;
    return static_cast<uint32_t>(result);
  }

  std::unique_ptr<RegistryKey> Open(const std::string& subkey, uint32_t access) override {
    return OpenKey(key_.get(), subkey, access);
  }

 private:
  UniqueRegistryKey key_;
};

// Each successful open yields a new owning key; a failed open returns null and leaves nothing to
// close.
std::unique_ptr<RegistryKey> OpenKey(HKEY parent, const std::string& path, uint32_t access) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(parent, path.c_str(), 0, access, &opened) != ERROR_SUCCESS) return nullptr;
  return std::make_unique<Win32RegistryKey>(UniqueRegistryKey(opened));
}
}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::Open(uint32_t root, const std::string& path, uint32_t access) {
  // Zero names no predefined root, so it fails at once without a system call.
  if (root == 0) return nullptr;
  return OpenKey(PredefinedKey(root), path, access);
}
