// Double-byte-aware path and text helpers.
#include "common/path_text.h"

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EndsWithSeparator(const CodePage& page, std::string_view text) {
  bool last = false;
  // Overwritten for each character, so only the last one decides: empty text stays false, and a
  // double-byte character whose trail byte is 0x5C has length 2 and gives false.
  ForEachChar(page, text, [&](std::size_t pos, std::size_t length) { last = length == 1 && IsSeparator(text[pos]); });
  return last;
}

void SlashesToBackslashes(const CodePage& page, std::string& text) {
  ForEachChar(page, text, [&](std::size_t pos, std::size_t length) {
    if (length == 1 && text[pos] == '/') text[pos] = '\\';
  });
}

void EnsureTrailingSeparator(const CodePage& page, std::string& text) {
  if (!EndsWithSeparator(page, text)) text += '\\';
  SlashesToBackslashes(page, text);
}

int MeasureTextLines(std::string_view text) {
  int lines = 1;
  int column = 0;
  for (char c : text) {
    // Counts bytes, not characters; the byte that starts a line is its column 1, so 60 bytes fit
    // in one line and the 61st makes 2; a line feed is column 1 of its new line, and empty text is
    // 1 line.
    if (c == '\n' || column == 60) {
      column = 0;
      ++lines;
    }
    ++column;
  }
  return lines;
}

PathParts SplitPath(const CodePage& page, std::string_view path) {
  PathParts parts;
  std::string_view rest = path;
  // When the first byte is a lead byte, the ':' is its trail byte, not a drive letter's colon.
  if (rest.size() >= 2 && rest[1] == ':' && !page.IsLeadByte(static_cast<unsigned char>(rest[0]))) {
    parts.drive = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  std::size_t afterLastSeparator = 0;
  std::size_t lastDot = std::string_view::npos;
  ForEachChar(page, rest, [&](std::size_t pos, std::size_t length) {
    if (length != 1) return;
    if (IsSeparator(rest[pos])) {
      afterLastSeparator = pos + 1;
      // A dot in a folder name stops counting once a separator follows it.
      lastDot = std::string_view::npos;
    } else if (rest[pos] == '.') {
      lastDot = pos;
    }
  });
  parts.directory = std::string(rest.substr(0, afterLastSeparator));
  std::string_view name = rest.substr(afterLastSeparator);
  if (lastDot != std::string_view::npos) {
    // lastDot counts from the start of rest, name from afterLastSeparator: for rest "dir\a.b.txt",
    // 7 - 4 = 3 gives baseName "a.b" and extension ".txt"; ".profile" gives an empty baseName.
    const std::size_t dotInName = lastDot - afterLastSeparator;
    parts.baseName = std::string(name.substr(0, dotInName));
    parts.extension = std::string(name.substr(dotInName));
  } else {
    parts.baseName = std::string(name);
  }
  return parts;
}

std::size_t FindChar(const CodePage& page, std::string_view text, char c) {
  std::size_t found = std::string_view::npos;
  ForEachChar(page, text, [&](std::size_t pos, std::size_t length) {
    if (found == std::string_view::npos && length == 1 && text[pos] == c) found = pos;
  });
  return found;
}

static char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoreCase(const CodePage& page, std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t pos = 0; pos < a.size();) {
    const std::size_t length = page.CharLength(a, pos);
    if (length == 2) {
      // Length 2 from a needs pos + 1 < a.size(), which equals b.size(), so both reads stay in
      // range; b follows a's character boundaries.
      if (a[pos] != b[pos] || a[pos + 1] != b[pos + 1]) return false;
    } else if (AsciiUpper(a[pos]) != AsciiUpper(b[pos])) {
      return false;
    }
    pos += length;
  }
  return true;
}
