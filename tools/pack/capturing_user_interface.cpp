// Message texts from the installer's table (Japanese for 932, Traditional
// Chinese for 950) and message boxes recorded for one error line.
#include "tools/pack/capturing_user_interface.h"

#include <string_view>

#include "platform/win32_codes.h"
#include "tools/common/encoding.h"
#include "tools/pack/display_text.h"

namespace {
// Each MESSAGE entry of ui/messages.def expands to a case that returns the Traditional Chinese
// text for code page 950 and the Japanese text for any other page; an id not in the table gives an
// empty view.
std::string_view MessageTextUtf8(int id, unsigned codePage) {
  switch (id) {
#define MESSAGE(id, name, ja, zh) \
  case id:                        \
    return codePage == 950 ? std::string_view(zh) : std::string_view(ja);
#include "ui/messages.def"
#undef MESSAGE
    default:
      return {};
  }
}
}  // namespace

std::string CapturingUserInterface::LoadMessage(int id) {
  // A text that cannot be converted to the code page becomes an empty message rather than a
  // failure.
  return Utf8ToCodePage(MessageTextUtf8(id, codePage_), codePage_).value_or(std::string());
}

int CapturingUserInterface::MessageBox(const std::string& text, const std::string&, unsigned type) {
  captured_.push_back(text);
  // Nothing is shown, so a yes/no box is answered No and any other box OK.
  return type == win32::kMbYesNo ? win32::kIdNo : win32::kIdOk;
}

std::string CapturingUserInterface::CapturedLine() const {
  std::string line;
  for (const std::string& text : captured_) {
    const std::string part = OneLine(text, codePage_);
    // Texts whose one-line form is empty are skipped, so the joined line never holds doubled
    // blanks.
    if (part.empty()) continue;
    if (!line.empty()) line += ' ';
    line += part;
  }
  return line;
}

std::string OneLine(const std::string& text, unsigned codePage) {
  std::string line;
  bool pendingBlank = false;
  for (char c : ToDisplayText(text, codePage)) {
    if (c == '\n' || c == '\r') {
      // A run of CR and LF becomes at most one blank, and only between text: breaks before the
      // first character are dropped, and trailing ones leave the flag unused, so
      // "\r\nA\r\n\r\nB\r\n" gives "A B".
      pendingBlank = !line.empty();
      continue;
    }
    if (pendingBlank) line += ' ';
    pendingBlank = false;
    line += c;
  }
  return line;
}
