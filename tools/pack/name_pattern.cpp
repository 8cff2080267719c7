// Glob matching by plain recursion on stars: patterns and paths are short.
// `**` is the one star allowed to pass '/'.
#include "tools/pack/name_pattern.h"

namespace {
// Bytes of the UTF-8 character starting with lead, so '?' takes one character.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// End of the class starting at '[' (the position of its ']'), or npos.
std::size_t ClassEnd(std::string_view pattern, std::size_t open) {
  std::size_t i = open + 1;
  if (i < pattern.size() && pattern[i] == '!') ++i;
  if (i < pattern.size() && pattern[i] == ']') ++i;  // a leading ']' is a member
  while (i < pattern.size() && pattern[i] != ']') ++i;
  return i < pattern.size() ? i : std::string_view::npos;
}

bool ClassContains(std::string_view members, unsigned char c) {
  const bool negated = !members.empty() && members[0] == '!';
  if (negated) members.remove_prefix(1);
  bool found = false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i + 2 < members.size() && members[i + 1] == '-') {
      found |= c >= static_cast<unsigned char>(members[i]) && c <= static_cast<unsigned char>(members[i + 2]);
      i += 2;
    } else {
      found |= c == static_cast<unsigned char>(members[i]);
    }
  }
  return found != negated;
}

bool Match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  while (p < pattern.size()) {
    const char c = pattern[p];
    if (c == '*') {
      const bool crossesFolders = p + 1 < pattern.size() && pattern[p + 1] == '*';
      while (p < pattern.size() && pattern[p] == '*') ++p;
      const std::string_view rest = pattern.substr(p);
      // "**/" also matches no folder at all: "a/**/b" takes "a/b".
      if (crossesFolders && rest.starts_with('/') && Match(rest.substr(1), text.substr(t))) return true;
      for (std::size_t k = t;; ++k) {
        if (Match(rest, text.substr(k))) return true;
        if (k == text.size() || (text[k] == '/' && !crossesFolders)) return false;
      }
    }
    if (t == text.size() || text[t] == '/') {
      if (c != '/' || t == text.size()) return false;
      ++p;
      ++t;
      continue;
    }
    if (c == '?') {
      t += Utf8Length(static_cast<unsigned char>(text[t]));
      ++p;
    } else if (c == '[') {
      const std::size_t end = ClassEnd(pattern, p);
      if (!ClassContains(pattern.substr(p + 1, end - p - 1), static_cast<unsigned char>(text[t]))) return false;
      p = end + 1;
      ++t;
    } else {
      if (c != text[t]) return false;
      ++p;
      ++t;
    }
  }
  return t == text.size();
}
}  // namespace

NamePattern NamePattern::Parse(std::string_view text, std::string& problem) {
  NamePattern pattern;
  problem.clear();
  while (text.starts_with("./")) text.remove_prefix(2);
  while (text.size() > 1 && text.ends_with('/')) text.remove_suffix(1);
  if (text.empty() || text == "/") {
    problem = "an empty pattern matches nothing";
    return pattern;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') {
      const std::size_t end = ClassEnd(text, i);
      if (end == std::string_view::npos) {
        problem = "the '[' at character " + std::to_string(i + 1) + " has no closing ']'";
        return pattern;
      }
      i = end;
    }
  }
  // A leading '/' anchors a pattern at the folder: it names a path then.
  pattern.matchesPaths_ = text.find('/') != std::string_view::npos;
  if (text.starts_with('/')) text.remove_prefix(1);
  pattern.text_ = std::string(text);
  return pattern;
}

bool NamePattern::Matches(std::string_view text) const { return Match(text_, text); }
