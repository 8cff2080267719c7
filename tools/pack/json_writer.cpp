// Commas, indentation and string escapes of the JSON writer.
#include "tools/pack/json_writer.h"

#include <cstdio>

std::string JsonQuoted(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Indents by the number of open containers, so a line written after a Close sits at the outer
// level.
void JsonWriter::NewLine() {
  out_ << '\n';
  for (std::size_t i = 0; i < hasItems_.size(); ++i) out_ << "  ";
}

// A value right after Key stays on the key's line. Inside a container, each item after the first
// gets a comma, and every item starts a new indented line. At the top level nothing comes before
// the value.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasItems_.empty()) {
    if (hasItems_.back()) out_ << ',';
    hasItems_.back() = true;
    NewLine();
  }
}

void JsonWriter::Key(std::string_view key) {
  BeforeValue();
  out_ << JsonQuoted(key) << ": ";
  afterKey_ = true;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_ << '{';
  hasItems_.push_back(false);
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_ << '[';
  hasItems_.push_back(false);
}

// An empty container closes on the same line as {} or []; closing the outermost one ends the
// output with a line feed.
void JsonWriter::Close(char bracket) {
  const bool hadItems = hasItems_.back();
  hasItems_.pop_back();
  if (hadItems) NewLine();
  out_ << bracket;
  if (hasItems_.empty()) out_ << '\n';
}

void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  out_ << JsonQuoted(utf8);
}

void JsonWriter::Number(uint64_t value) {
  BeforeValue();
  out_ << value;
}

void JsonWriter::Decimal(double value, int places) {
  BeforeValue();
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  out_ << text;
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ << (value ? "true" : "false");
}
