// Registry subtree listing and the search for a text among string values and
// key names. Every key is opened anew by its path and closed before moving on
// (the recursion keeps one key open per level).
#include "target/registry_search.h"

#include <algorithm>
#include <array>

#include "common/path_text.h"
#include "platform/win32_codes.h"
#include "target/registry_path.h"

namespace {
// Name buffers hold 512 characters, the terminating NUL included; string data
// are compared from a 512-byte buffer. Longer texts never match.
constexpr uint32_t kNameCapacity = 512;
constexpr uint32_t kDataCapacity = 512;

// Enumeration stops at the end of the list and at any error other than a name
// too long for its buffer, which only skips that entry: a key deleted while it
// is open would otherwise fail every index and never end the walk.
bool EnumerationEnded(uint32_t result) { return result != win32::kErrorSuccess && result != win32::kErrorMoreData; }

std::string WithTrailingSeparator(const CodePage& page, std::string_view path) {
  std::string text(path);
  EnsureTrailingSeparator(page, text);
  return text;
}

// True when the REG_SZ value at index holds text (up to its NUL), ignoring case.
bool StringValueEquals(const CodePage& page, RegistryKey& key, uint32_t index, std::string_view text) {
  std::string name;
  uint32_t type = 0;
  std::array<uint8_t, kDataCapacity> data{};
  uint32_t size = kDataCapacity;
  if (key.EnumValue(index, name, kNameCapacity, type, data.data(), size) != win32::kErrorSuccess) return false;
  if (type != reg::kSz) return false;
  const auto end = data.begin() + std::min<uint32_t>(size, kDataCapacity);
  const std::string value(data.begin(), std::find(data.begin(), end, uint8_t{0}));
  return EqualsIgnoreCase(page, value, text);
}
}  // namespace

void ListSubkeys(Registry& registry, const CodePage& page, std::string_view path, std::vector<std::string>& list,
                 bool recursive) {
  auto key = OpenKeyPath(registry, page, path);
  if (!key) return;
  const std::string parent = WithTrailingSeparator(page, path);
  for (uint32_t index = 0;; ++index) {
    std::string name;
    const uint32_t result = key->EnumKey(index, name, kNameCapacity);
    if (EnumerationEnded(result)) break;
    if (result != win32::kErrorSuccess) continue;
    std::string child = parent + name;
    list.push_back(child);
    if (recursive) ListSubkeys(registry, page, child, list, true);
  }
}

void FindStringValueKey(Registry& registry, const CodePage& page, std::string_view path, std::string_view text,
                        std::vector<std::string>& results) {
  auto key = OpenKeyPath(registry, page, path);
  if (!key) return;
  for (uint32_t index = 0;; ++index) {
    std::string name;
    uint32_t type = 0;
    uint32_t size = 0;
    const uint32_t result = key->EnumValue(index, name, kNameCapacity, type, nullptr, size);
    if (EnumerationEnded(result)) break;
    if (result != win32::kErrorSuccess || type != reg::kSz) continue;
    if (StringValueEquals(page, *key, index, text)) {
      results.push_back(WithTrailingSeparator(page, path));
      break;
    }
  }
}

std::size_t SearchRegistryTree(Registry& registry, const CodePage& page, std::string_view rootPath,
                               std::string_view text, std::vector<std::string>& results) {
  std::vector<std::string> all;
  ListSubkeys(registry, page, rootPath, all, true);
  FindStringValueKey(registry, page, rootPath, text, results);
  for (const auto& key : all) {
    FindStringValueKey(registry, page, key, text, results);
    if (EqualsIgnoreCase(page, LastPathComponent(page, key), text)) results.push_back(key);
  }
  return results.size();
}
