// Message texts from the table the installer's resources are made from.
#include "tools/pack/message_texts.h"

#include <string_view>

#include "messages/fault_report.h"
#include "messages/show_message.h"
#include "tools/common/encoding.h"
#include "tools/pack/display_text.h"

namespace {

// Expands the message table into one case per id: code page 950 takes the zh text and every other
// code page the ja text, so an unknown code page falls back to Japanese; an id not in the table
// gives an empty view.
std::string_view MessageTextUtf8(int id, unsigned codePage) {
  switch (id) {
#define MESSAGE(id, name, ja, zh) \
  case id:                        \
    return codePage == 950 ? std::string_view(zh) : std::string_view(ja);
#include "messages/messages.def"
#undef MESSAGE
    default:
      return {};
  }
}

}  // namespace

std::string MessageText(int id, unsigned codePage) {
  // The UTF-8 text is converted to the code page's bytes; a failed conversion gives an empty
  // string, the same as an unknown id.
  return Utf8ToCodePage(MessageTextUtf8(id, codePage), codePage).value_or(std::string());
}

std::string RefusalLine(const Fault& fault, unsigned codePage) {
  std::string text;
  for (const msg::Id id : PackageRefusalMessages(fault)) {
    const std::string message = MessageText(id, codePage);
    // Only the open-failed message takes an argument, the fault's subject; messages are joined
    // with no separator between them.
    text += id == msg::kOpenFailed ? FormatWithArgument(message, fault.subject) : message;
  }
  return OneLine(text, codePage);
}

std::string OneLine(const std::string& text, unsigned codePage) {
  std::string line;
  bool pendingBlank = false;
  for (char c : ToDisplayText(text, codePage)) {
    if (c == '\n' || c == '\r') {
      // A run of CR and LF becomes one space, and only after some text: "\nA\r\n\r\nB\n" gives "A
      // B", since the space is added only before a following character.
      pendingBlank = !line.empty();
      continue;
    }
    if (pendingBlank) line += ' ';
    pendingBlank = false;
    line += c;
  }
  return line;
}
