// A small streaming JSON writer for `--json` output: objects, arrays, strings
// (UTF-8, escaped), integers and booleans, indented two blanks per level.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // Inside an object: the key of the next value.
  void Key(std::string_view key);
  void String(std::string_view utf8);
  void Number(uint64_t value);
  // A fixed-point number with the given digits after the point.
  void Decimal(double value, int places);
  void Bool(bool value);

 private:
  void BeforeValue();
  void Close(char bracket);
  void NewLine();

  std::ostream& out_;
  std::vector<bool> hasItems_;  // one level per open object or array
  bool afterKey_ = false;
};

// text as a JSON string literal, quotes included.
std::string JsonQuoted(std::string_view utf8);
