// Path and text helpers shared by every subsystem. All walks are double-byte
// aware: the trail byte of a double-byte character (which may equal '\\', 0x5C)
// is never taken for a separator.
#pragma once

#include <string>
#include <string_view>

#include "common/code_page.h"

bool IsSeparator(char c);

// True when the last character of text is a single-byte '\\' or '/'.
bool EndsWithSeparator(const CodePage& page, std::string_view text);

// Appends '\\' unless EndsWithSeparator holds, then turns every single-byte '/'
// into '\\'.
void EnsureTrailingSeparator(const CodePage& page, std::string& text);

// Turns every single-byte '/' into '\\'.
void SlashesToBackslashes(const CodePage& page, std::string& text);

// How many lines a header text takes in a dialog box: a line feed, or a column
// that has reached 60 bytes, starts a new line.
int MeasureTextLines(std::string_view text);

// A path split the way the C runtime's multibyte path splitting does it.
struct PathParts {
  std::string drive;      // "C:" or empty
  std::string directory;  // up to and including the last separator, or empty
  std::string baseName;   // last component without its extension
  std::string extension;  // from the last '.' of the last component, or empty
};
PathParts SplitPath(const CodePage& page, std::string_view path);

// Position of the first single-byte occurrence of c, or npos.
std::size_t FindChar(const CodePage& page, std::string_view text, char c);

// Case-insensitive comparison of ASCII letters; double-byte characters compare
// byte for byte, so a trail byte is never case-folded.
bool EqualsIgnoreCase(const CodePage& page, std::string_view a, std::string_view b);
