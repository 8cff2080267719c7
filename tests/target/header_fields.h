// Filling the package header's fixed text fields in target tests.
#pragma once

#include <stdexcept>
#include <string_view>

#include "package/records.h"

// Copies text into a fixed field, zero-filling the rest; the text must leave
// room for its NUL unless exactWidth allows a full field.
template <std::size_t N>
void SetField(char (&field)[N], std::string_view text, bool exactWidth = false) {
  if (!exactWidth && text.size() == N) throw std::length_error("text too long for the field");
  if (!SetFieldText(field, text)) throw std::length_error("text too long for the field");
}
