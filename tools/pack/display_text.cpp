// Lenient code-page -> UTF-8 conversion for listing and error lines.
#include "tools/pack/display_text.h"

#include <cstdint>
#include <cstdio>

#include "common/code_page.h"
#include "tools/common/encoding.h"

namespace {
std::string HexByte(unsigned char byte) {
  char buffer[5];
  // A buffer of five holds the four characters of "\xNN" and the terminator; byte 0x81 gives
  // "\x81".
  std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
  return buffer;
}
}  // namespace

std::string ToDisplayText(std::string_view text, unsigned codePage) {
  // When the whole text converts it is returned at once; only otherwise is it walked character by
  // character.
  if (auto whole = CodePageToUtf8(text, codePage)) return *whole;
  const CodePage page = CodePage::ForNumber(codePage);
  std::string shown;
  // ForEachChar splits by the code page's lead bytes, so a two-byte character is tried as a unit
  // and, if it fails, each of its bytes is shown as \xNN.
  ForEachChar(page, text, [&](std::size_t pos, std::size_t length) {
    const std::string_view character = text.substr(pos, length);
    if (auto converted = CodePageToUtf8(character, codePage)) {
      shown += *converted;
    } else {
      for (char byte : character) shown += HexByte(static_cast<unsigned char>(byte));
    }
  });
  return shown;
}

// The strict conversion's result is thrown away; only whether it succeeded matters.
bool DecodesCleanly(std::string_view text, unsigned codePage) { return CodePageToUtf8(text, codePage).has_value(); }

std::string CodePointName(std::string_view utf8Character) {
  if (utf8Character.empty()) return "U+0000";
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8Character.data());
  // The code point is built from the lead byte's payload bits and six bits of each following byte:
  // "ñ" is C3 B1, giving 0x03, then 0x03 << 6 | 0x31 = 0xF1 and "U+00F1"; a truncated sequence
  // uses only the bytes present.
  uint32_t value = bytes[0];
  std::size_t extra = 0;
  if (bytes[0] >= 0xF0) {
    value = bytes[0] & 0x07;
    extra = 3;
  } else if (bytes[0] >= 0xE0) {
    value = bytes[0] & 0x0F;
    extra = 2;
  } else if (bytes[0] >= 0xC0) {
    value = bytes[0] & 0x1F;
    extra = 1;
  }
  for (std::size_t i = 1; i <= extra && i < utf8Character.size(); ++i) value = value << 6 | (bytes[i] & 0x3F);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(value));
  return buffer;
}
