// Splitting registry paths into components and opening keys from them.
#include "target/registry_path.h"

#include <iterator>

#include "common/path_text.h"

namespace {
// One row of the root table: the name as ParseRootKey compares it, with its trailing backslash,
// and the handle it stands for.
struct RootName {
  const char* text;
  uint32_t handle;
};

// Tested in this order.
constexpr RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT\\", reg::kClassesRoot},
    {"HKEY_CURRENT_USER\\", reg::kCurrentUser},
    {"HKEY_LOCAL_MACHINE\\", reg::kLocalMachine},
    {"HKEY_USERS\\", reg::kUsers},
    {"HKEY_PERFORMANCE_DATA\\", reg::kPerformanceData},
    {"HKEY_PERFORMANCE_TEXT\\", reg::kPerformanceText},
    {"HKEY_PERFORMANCE_NLSTEXT\\", reg::kPerformanceNlsText},
    {"HKEY_CURRENT_CONFIG\\", reg::kCurrentConfig},
    {"HKEY_DYN_DATA\\", reg::kDynData},
};

// Byte positions of the single-byte separators of text, in order.
template <typename Visit>
void ForEachSeparator(const CodePage& page, std::string_view text, Visit visit) {
  // Only characters of one byte are tested, so the second byte of a double-byte character never
  // counts as a separator, whatever its value.
  ForEachChar(page, text, [&](std::size_t pos, std::size_t length) {
    if (length == 1 && IsSeparator(text[pos])) visit(pos);
  });
}
}  // namespace

std::string FirstPathComponent(const CodePage& page, std::string_view path) {
  std::string copy(path);
  EnsureTrailingSeparator(page, copy);
  // For "HKEY_USERS\S-1" the copy keeps "HKEY_USERS"; a path of one component gets the added
  // separator, so the cut still lands at its end.
  copy.resize(FindChar(page, copy, '\\'));  // there is always one
  return copy;
}

std::string LastPathComponent(const CodePage& page, std::string_view path) {
  std::string copy(path);
  EnsureTrailingSeparator(page, copy);
  std::size_t previous = std::string::npos;
  std::size_t last = std::string::npos;
  ForEachSeparator(page, copy, [&](std::size_t pos) {
    previous = last;
    last = pos;
  });
  // For "A\B\C" the separators sit at 1, 3 and the added 5, giving "C"; "A" alone has only the
  // added one, so previous stays npos.
  if (previous == std::string::npos) return std::string();
  return copy.substr(previous + 1, last - previous - 1);
}

RootKey ParseRootKey(const CodePage& page, std::string_view path) {
  RootKey root;
  root.text = FirstPathComponent(page, path);
  // FirstPathComponent drops the separator; it is put back because every table name ends in one,
  // and the handle stays 0 when no row matches.
  EnsureTrailingSeparator(page, root.text);
  for (const auto& row : kRootNames) {
    if (EqualsIgnoreCase(page, root.text, row.text)) {
      root.handle = row.handle;
      break;
    }
  }
  return root;
}

std::unique_ptr<RegistryKey> OpenKeyPath(Registry& registry, const CodePage& page, std::string_view path) {
  const RootKey root = ParseRootKey(page, path);
  if (root.handle == 0) return nullptr;
  // The subkey path follows the first separator of the path as written.
  std::size_t firstSeparator = std::string_view::npos;
  ForEachSeparator(page, path, [&](std::size_t pos) {
    if (firstSeparator == std::string_view::npos) firstSeparator = pos;
  });
  // A bare root such as "HKEY_USERS" has no separator, so the empty subkey opens the root itself.
  const std::string subkey =
      firstSeparator == std::string_view::npos ? std::string() : std::string(path.substr(firstSeparator + 1));
  return registry.Open(root.handle, subkey, reg::kRead);
}
