// Glob patterns that pick files of a folder item (`exclude`, `include`): `*`
// and `?` stay within one path component, `**` crosses folders, `[a-z]` and
// `[!x]` are classes. A pattern without '/' is matched against single names,
// one with '/' against the whole path below the folder.
#pragma once

#include <string>
#include <string_view>

class NamePattern {
 public:
  // The pattern, or the problem that makes it unusable (an empty pattern, an
  // unclosed '[').
  static NamePattern Parse(std::string_view text, std::string& problem);

  // True when the pattern names a path (holds '/'), false when it names a name.
  bool MatchesPaths() const { return matchesPaths_; }
  // Matches text: a single name, or a generic path relative to the folder.
  bool Matches(std::string_view text) const;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  bool matchesPaths_ = false;
};
