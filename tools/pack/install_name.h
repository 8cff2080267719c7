// Names of files inside the install folder. A publisher writes them in UTF-8
// with '/' or '\'; the package holds them in its code page with '\'. Both ways
// refuse names that are absolute, climb out of the install folder or cannot be
// Windows file names, so neither the installer nor `pack extract` can be led
// outside its folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A package name made from a publisher's UTF-8 name, or the problem with it.
struct PackageName {
  std::string name;     // code-page bytes, components joined by '\'
  std::string problem;  // empty when the name is usable
};
// folder names, for messages, what the name is relative to.
PackageName PackageNameFromUtf8(std::string_view utf8, unsigned codePage, std::string_view folder = "install folder");

// The components of a package name in UTF-8, ready to join under a folder on
// disk, or the problem that makes the name unsafe there.
struct DiskName {
  std::vector<std::string> components;
  std::string problem;
};
DiskName DiskNameFromPackageName(std::string_view name, unsigned codePage);

// A package name never exceeds this: the installer joins it to a folder within
// MAX_PATH (260 bytes with its terminating zero).
inline constexpr std::size_t kMaxPackageNameBytes = 259;
