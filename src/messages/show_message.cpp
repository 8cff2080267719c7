// Message boxes go through here so that every box carries the installer's title.
#include "messages/show_message.h"

int ShowMessage(UserInterface& ui, const std::string& text, unsigned type) {
  return ui.MessageBox(text, ui.LoadMessage(msg::kBoxTitle), type);
}

int ShowMessageId(UserInterface& ui, msg::Id id, unsigned type) { return ShowMessage(ui, ui.LoadMessage(id), type); }

// Builds the text in one pass. "%%" becomes a single percent, and only the first "%s" takes the
// argument, so later ones vanish: "50%% of %s, %s" with "a" gives "50% of a, ". Any other "%"
// pair, or a "%" at the very end, is copied as it stands.
std::string FormatWithArgument(std::string_view format, std::string_view argument) {
  std::string text;
  text.reserve(format.size() + argument.size());
  bool argumentUsed = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char next = format[i + 1];
      if (next == '%') {
        text += '%';
        ++i;
        continue;
      }
      if (next == 's') {
        if (!argumentUsed) text += argument;
        argumentUsed = true;
        ++i;
        continue;
      }
    }
    text += format[i];
  }
  return text;
}

// The same rules applied to the message the id loads.
std::string FormatMessageId(UserInterface& ui, msg::Id id, std::string_view argument) {
  return FormatWithArgument(ui.LoadMessage(id), argument);
}
