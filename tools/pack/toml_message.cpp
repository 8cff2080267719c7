// A table of the parser's phrases, most particular first. The parser words
// its messages for TOML's authors ("Error while parsing key-value pair:
// expected '=', saw '\"'"); a publisher needs to know what to type.
#include "tools/pack/toml_message.h"

#include <array>

namespace {
// A wording applies when its context is part of the parser's context and its phrase is part of the
// message detail.
struct Wording {
  std::string_view context;  // "" for any
  std::string_view phrase;   // a part of the parser's message
  std::string_view text;     // ours; "%s" takes the quoted name of the parser's message
};

// The first match wins, so the table-header and string or array entries must stay ahead of the
// general "cannot redefine existing" and bare end-of-file entries, which would otherwise hide
// them.
constexpr std::array kWordings = {
    Wording{"table header", "expected ']'", "a table name in [brackets] is not closed: add the ']'"},
    Wording{"table header", "as table", "'%s' is a list of tables, written [[%s]]; it cannot also be a [table]"},
    Wording{"table header", "cannot redefine existing table",
            "the table [%s] appears twice: put all its keys under one [%s]"},
    Wording{"", "cannot redefine existing", "'%s' is given twice: give each key once"},
    Wording{"string", "encountered end-of-file", "a text in quotes is never closed: the file ends first"},
    Wording{"string", "control characters",
            "a text in quotes is not closed on its line: add the closing quote (write texts of several lines "
            "between \"\"\" and \"\"\")"},
    Wording{"string", "unknown escape sequence",
            "a backslash in a text in \"quotes\" starts an escape: write \\\\ for one backslash, or put the text "
            "in 'single quotes'"},
    Wording{"array", "encountered end-of-file", "a list in [brackets] is never closed: the file ends first"},
    Wording{"value", "could not determine value type",
            "the value after '=' is not understood: write texts in \"quotes\", numbers as they are, and true or "
            "false in lower case"},
    Wording{"key-value pair", "expected '='", "a key must be followed by '=' and its value"},
    Wording{"key-value pair", "expected a comment or whitespace",
            "only one key = value fits on a line: start the next one on a new line"},
    Wording{"root table", "saw '='", "a '=' with no key before it"},
    Wording{"", "encountered end-of-file", "the file ends in the middle of a value"},
};

// The first 'quoted' name in the parser's message, or "".
std::string QuotedName(std::string_view message) {
  // For "expected '=', saw '\"'" this returns "=". A lone quote, or none at all, gives "".
  const std::size_t open = message.find('\'');
  if (open == std::string_view::npos) return {};
  const std::size_t close = message.find('\'', open + 1);
  if (close == std::string_view::npos) return {};
  return std::string(message.substr(open + 1, close - open - 1));
}

std::string Fill(std::string_view text, const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // At the last character substr yields one character, which never equals "%s". Every "%s" gets
    // the same name, so a missing name leaves ''.
    if (text.substr(i, 2) == "%s") {
      out += name;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
}  // namespace

std::string TomlMessageForPerson(std::string_view description) {
  constexpr std::string_view kLead = "Error while parsing ";
  std::string_view context;
  std::string_view detail = description;
  // Only messages with the lead get a context. Without one, context stays empty and the find below
  // fails for every wording with a context, leaving only the context-free ones.
  if (description.starts_with(kLead)) {
    const std::size_t colon = description.find(": ");
    if (colon != std::string_view::npos) {
      // "Error while parsing key-value pair: expected '=', saw '\"'" splits into context
      // "key-value pair" and detail "expected '=', saw '\"'".
      context = description.substr(kLead.size(), colon - kLead.size());
      detail = description.substr(colon + 2);
    }
  }
  for (const Wording& wording : kWordings) {
    // The context is matched as a substring, so a longer parser context that contains it still
    // qualifies.
    if (!wording.context.empty() && context.find(wording.context) == std::string_view::npos) continue;
    if (detail.find(wording.phrase) != std::string_view::npos) return Fill(wording.text, QuotedName(detail));
  }
  // Unrecognised messages keep the parser's own detail, prefixed with the context when there is
  // one.
  if (context.empty()) return "not valid TOML: " + std::string(detail);
  return "not valid TOML in a " + std::string(context) + ": " + std::string(detail);
}
