// Read-only registry access: open a key by root and path with a requested
// access, query a value, enumerate subkeys and values. Keys are owned by
// RegistryKey, which closes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace reg {
inline constexpr uint32_t kClassesRoot = 0x80000000;
inline constexpr uint32_t kCurrentUser = 0x80000001;
inline constexpr uint32_t kLocalMachine = 0x80000002;
inline constexpr uint32_t kUsers = 0x80000003;
inline constexpr uint32_t kPerformanceData = 0x80000004;
inline constexpr uint32_t kCurrentConfig = 0x80000005;
inline constexpr uint32_t kDynData = 0x80000006;
inline constexpr uint32_t kPerformanceText = 0x80000050;
inline constexpr uint32_t kPerformanceNlsText = 0x80000060;

inline constexpr uint32_t kRead = 0x20019;
inline constexpr uint32_t kAllAccess = 0xF003F;

inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kSz = 1;
inline constexpr uint32_t kExpandSz = 2;
inline constexpr uint32_t kBinary = 3;
inline constexpr uint32_t kDword = 4;
inline constexpr uint32_t kDwordBigEndian = 5;
inline constexpr uint32_t kMultiSz = 7;
}  // namespace reg

// One open key. Destroying it closes the key.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // RegQueryValueExA: type and size; when data is not null and dataSize is at
  // least the value's size, also the data. Returns the Win32 error code
  // (ERROR_MORE_DATA, 234, when the buffer is too small).
  virtual uint32_t QueryValue(const std::string& name, uint32_t& type, uint8_t* data, uint32_t& dataSize) = 0;
  // RegEnumKeyExA at index; ERROR_NO_MORE_ITEMS (259) past the end. nameCapacity
  // is the buffer size in characters: a longer name fails with ERROR_MORE_DATA.
  virtual uint32_t EnumKey(uint32_t index, std::string& name, uint32_t nameCapacity) = 0;
  // RegEnumValueA at index: name, type, and data when data is not null.
  virtual uint32_t EnumValue(uint32_t index, std::string& name, uint32_t nameCapacity, uint32_t& type, uint8_t* data,
                             uint32_t& dataSize) = 0;
  // RegOpenKeyExA relative to this key; null on failure.
  virtual std::unique_ptr<RegistryKey> Open(const std::string& subkey, uint32_t access) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // RegOpenKeyExA(root, path, 0, access); null on any error. An empty path
  // opens the root itself.
  virtual std::unique_ptr<RegistryKey> Open(uint32_t root, const std::string& path, uint32_t access) = 0;
};
