// Reading and splitting one location value.
#include "target/location_value.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/path_text.h"
#include "platform/win32_codes.h"

namespace {
constexpr uint32_t kValueCapacity = 1024;

// The value's text when it is a string (expandable ones taken unexpanded) that
// fits 1024 bytes and ends with a NUL; zero bytes read as the empty text.
std::optional<std::string> ReadLocationText(RegistryKey& key, const std::string& valueName) {
  std::array<uint8_t, kValueCapacity> data{};
  uint32_t type = 0;
  uint32_t size = kValueCapacity;
  if (key.QueryValue(valueName, type, data.data(), size) != win32::kErrorSuccess) return std::nullopt;
  if (type != reg::kSz && type != reg::kExpandSz) return std::nullopt;
  if (size > kValueCapacity) return std::nullopt;
  if (size > 0 && data[size - 1] != 0) return std::nullopt;
  const auto end = data.begin() + size;
  return std::string(data.begin(), std::find(data.begin(), end, uint8_t{0}));
}

void ApplyLocationText(const CodePage& page, const std::string& text, std::string& candidateDir,
                       std::string& candidateInfo) {
  const std::size_t asterisk = FindChar(page, text, '*');
  if (asterisk != std::string::npos && asterisk > 0) candidateDir = text.substr(0, asterisk);
  candidateInfo = asterisk == std::string::npos ? text : text.substr(asterisk + 1);
  if (candidateDir.empty()) candidateDir = candidateInfo;
  // Only the drive and folder count: a last component without a trailing
  // backslash is taken for a file name and dropped.
  const PathParts parts = SplitPath(page, candidateDir);
  candidateDir = parts.drive + parts.directory;
}
}  // namespace

void ReadLocationValue(InstallerEngine& engine, uint32_t root, const std::string& keyPath, const std::string& valueName,
                       std::string& candidateDir, std::string& candidateInfo) {
  if (FieldText(engine.header.productKeyName).empty()) return;
  auto key = engine.platform.registry.Open(root, keyPath, reg::kAllAccess);
  if (!key) return;
  const auto text = ReadLocationText(*key, valueName);
  if (text) ApplyLocationText(engine.platform.codePage, *text, candidateDir, candidateInfo);
}
