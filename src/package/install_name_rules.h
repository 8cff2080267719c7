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
  OnlyDotsAndBlanks,  // "", "." or ".." once Windows has trimmed trailing dots and blanks
  HoldsColon,         // a drive ("C:") or a stream ("a:b")
};

// Judges a component one character at a time, so that one walk over a whole
// name judges each component as it passes.
class NameComponentCheck {
 public:
  // One character of the component: its first byte and its length in bytes.
  void Add(char first, std::size_t length) {
    const bool single = length == 1;
    const bool dotOrBlank = single && (first == '.' || first == ' ');
    const bool colon = single && first == ':';
    // Without branches: the stub's validation stays as small as before.
    seen_ |= kSomething | (dotOrBlank ? 0u : kNotDotOrBlank) | (colon ? kColon : 0u);
  }

  bool Acceptable() const { return seen_ == (kSomething | kNotDotOrBlank); }

  NameComponentFault Fault() const {
    if ((seen_ & kSomething) == 0) return NameComponentFault::Empty;
    if ((seen_ & kNotDotOrBlank) == 0) return NameComponentFault::OnlyDotsAndBlanks;
    if ((seen_ & kColon) != 0) return NameComponentFault::HoldsColon;
    return NameComponentFault::None;
  }

 private:
  // What the characters so far have shown; a bit once set stays set.
  static constexpr unsigned kSomething = 1;
  static constexpr unsigned kNotDotOrBlank = 2;
  static constexpr unsigned kColon = 4;
  unsigned seen_ = 0;
};

[[nodiscard]] inline NameComponentFault CheckNameComponent(const CodePage& page, std::string_view component) {
  NameComponentCheck check;
  ForEachChar(page, component, [&](std::size_t pos, std::size_t length) { check.Add(component[pos], length); });
  return check.Fault();
}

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
// every component, as ForEachNameComponent splits it, is acceptable. So not
// empty, no leading separator (root or "\\server"), no ':' (drive or stream),
// and no component that is empty or made only of dots and blanks.
[[nodiscard]] bool StaysInsideFolder(const CodePage& page, std::string_view path);
