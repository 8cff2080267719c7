// The text fields of the package header by the names publishers use in
// manifests and see in `pack list`, in file order, with their widths.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "package/records.h"

struct HeaderTextField {
  enum Kind {
    OneLine,
    MultiLine,    // dialog text: line breaks allowed, written as CR LF
    InstallPath,  // a path inside the install folder
  };
  std::string_view key;
  char* bytes;
  std::size_t width;
  Kind kind;
};

inline std::array<HeaderTextField, 10> HeaderTextFields(PackageHeader& h) {
  return {{
      {"title", h.title, sizeof h.title, HeaderTextField::MultiLine},
      {"information", h.information, sizeof h.information, HeaderTextField::MultiLine},
      {"launchProgram", h.launchProgram, sizeof h.launchProgram, HeaderTextField::InstallPath},
      {"launchArguments", h.launchArguments, sizeof h.launchArguments, HeaderTextField::OneLine},
      {"productKeyName", h.productKeyName, sizeof h.productKeyName, HeaderTextField::OneLine},
      {"makerKeyName", h.makerKeyName, sizeof h.makerKeyName, HeaderTextField::OneLine},
      {"editionKeyName", h.editionKeyName, sizeof h.editionKeyName, HeaderTextField::OneLine},
      {"targetExeNames", h.targetExeNames, sizeof h.targetExeNames, HeaderTextField::OneLine},
      {"uninstallDisplayName", h.uninstallDisplayName, sizeof h.uninstallDisplayName, HeaderTextField::OneLine},
      {"defaultInstallDir", h.defaultInstallDir, sizeof h.defaultInstallDir, HeaderTextField::OneLine},
  }};
}

// The text of a field: up to its first zero byte, or its whole width.
inline std::string_view HeaderFieldText(const HeaderTextField& field) {
  std::size_t length = 0;
  while (length < field.width && field.bytes[length] != '\0') ++length;
  return std::string_view(field.bytes, length);
}
