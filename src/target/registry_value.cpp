// Reading one registry value in two queries: type and size, then the data.
#include "target/registry_value.h"

#include <algorithm>

#include "platform/win32_codes.h"
#include "target/registry_path.h"

namespace {
bool HasBufferData(uint32_t type) {
  return type == reg::kSz || type == reg::kExpandSz || type == reg::kBinary || type == reg::kMultiSz;
}
bool HasInlineData(uint32_t type) { return type == reg::kDword || type == reg::kDwordBigEndian; }
constexpr uint32_t kInlineSize = 4;
}  // namespace

bool RegistryValue::Read(RegistryKey& key, const std::string& valueName) {
  data.clear();
  data.shrink_to_fit();
  type = 0;
  size = 0;
  if (key.QueryValue(valueName, type, nullptr, size) != win32::kErrorSuccess) return false;
  uint32_t capacity = 0;
  if (HasBufferData(type)) {
    capacity = size;
  } else if (HasInlineData(type)) {
    capacity = kInlineSize;
  } else {
    return true;
  }
  data.resize(capacity);
  uint32_t secondType = 0;
  uint32_t got = capacity;
  // A value that grew between the two queries does not fit and fails here.
  uint8_t sentinel = 0;
  uint8_t* buffer = capacity > 0 ? data.data() : &sentinel;
  if (key.QueryValue(valueName, secondType, buffer, got) != win32::kErrorSuccess) {
    data.clear();
    return false;
  }
  // The data belong to what the second query reported.
  type = secondType;
  size = got;
  data.resize(std::min(got, capacity));
  return true;
}

bool ReadValueAt(Registry& registry, const CodePage& page, std::string_view path, const std::string& valueName,
                 RegistryValue& value) {
  auto key = OpenKeyPath(registry, page, path);
  if (!key) return false;
  return value.Read(*key, valueName);
}

std::string ValueToText(const RegistryValue& value) {
  const auto end = std::find(value.data.begin(), value.data.end(), uint8_t{0});
  return std::string(value.data.begin(), end);
}
