// The rule for names that a package joins under a folder (file names under the
// install folder, shortcut names under the desktop): the installer refuses a
// package holding a name that breaks it, and pack refuses to write one or to
// extract one. Both walk whole characters, so that a double-byte character's
// trail byte of 0x5C is never taken for a separator.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/code_page.h"
#include "common/path_text.h"

// Why a component (the text between two separators) cannot be joined under a
// folder, or None.
enum class NameComponentFault {
  None,
  Empty,              // a leading, doubled or trailing separator, or no name at all
  OnlyDotsAndBlanks,  // ".", ".." and what Windows trims to them, such as "... "
  HoldsColon,         // a drive ("C:") or a stream ("a:b")
};

[[nodiscard]] NameComponentFault CheckNameComponent(const CodePage& page, std::string_view component);

// Calls visit(component) for each piece of name between single-byte '\\' or
// '/' separators, in order: n separators give n + 1 components, an empty name
// one empty component.
template <typename Visit>
void ForEachNameComponent(const CodePage& page, std::string_view name, Visit&& visit) {
  std::size_t start = 0;
  ForEachChar(page, name, [&](std::size_t pos, std::size_t length) {
    if (length == 1 && IsSeparator(name[pos])) {
      visit(name.substr(start, pos - start));
      start = pos + 1;
    }
  });
  visit(name.substr(start));
}

// True when path names something strictly below the folder it is joined to:
// every component passes CheckNameComponent. So not empty, no leading
// separator (root or "\\server"), no ':' (drive or stream), and no component
// that is empty or made only of dots and blanks.
[[nodiscard]] bool StaysInsideFolder(const CodePage& page, std::string_view path);
