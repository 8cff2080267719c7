/*
 * Turns UTF-8 test text into Windows code page bytes, throwing invalid_argument when a character
 * has no form there.
 */
#include "fakes/test_text.h"

#include <stdexcept>

#include "tools/common/encoding.h"

std::string ToCodePage(std::string_view utf8, unsigned codePage) {
  auto converted = Utf8ToCodePage(utf8, codePage);
  if (!converted) throw std::invalid_argument("text has no representation in the code page");
  return *converted;
}

std::string Cp932(std::string_view utf8) { return ToCodePage(utf8, 932); }
std::string Cp950(std::string_view utf8) { return ToCodePage(utf8, 950); }
