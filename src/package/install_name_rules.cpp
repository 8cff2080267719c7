// The one rule for names joined under a folder, component by component.
#include "package/install_name_rules.h"

NameComponentFault CheckNameComponent(const CodePage& page, std::string_view component) {
  if (component.empty()) return NameComponentFault::Empty;
  bool colon = false;
  bool onlyDotsAndBlanks = true;
  ForEachChar(page, component, [&](std::size_t pos, std::size_t length) {
    const char c = component[pos];
    if (length == 1 && c == ':') colon = true;
    onlyDotsAndBlanks = onlyDotsAndBlanks && length == 1 && (c == '.' || c == ' ');
  });
  // Once Windows has trimmed trailing dots and blanks, such a component is
  // "", "." or "..".
  if (onlyDotsAndBlanks) return NameComponentFault::OnlyDotsAndBlanks;
  if (colon) return NameComponentFault::HoldsColon;
  return NameComponentFault::None;
}

bool StaysInsideFolder(const CodePage& page, std::string_view path) {
  bool inside = true;
  ForEachNameComponent(page, path, [&](std::string_view component) {
    inside = inside && CheckNameComponent(page, component) == NameComponentFault::None;
  });
  return inside;
}
