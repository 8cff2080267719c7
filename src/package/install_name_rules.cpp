// The installer's test of a whole name: one walk that splits it as
// ForEachNameComponent does and judges each component as it passes.
#include "package/install_name_rules.h"

bool StaysInsideFolder(const CodePage& page, std::string_view path) {
  bool inside = true;
  NameComponentCheck component;
  ForEachChar(page, path, [&](std::size_t pos, std::size_t length) {
    const char c = path[pos];
    if (length == 1 && IsSeparator(c)) {
      inside = inside && component.Acceptable();
      component = {};
    } else {
      component.Add(c, length);
    }
  });
  return inside && component.Acceptable();
}
