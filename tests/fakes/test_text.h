// Test fixtures write texts in UTF-8; these turn them into the bytes the
// installer sees under a Japanese or Traditional Chinese system.
#pragma once

#include <string>
#include <string_view>

std::string Cp932(std::string_view utf8);
std::string Cp950(std::string_view utf8);
std::string ToCodePage(std::string_view utf8, unsigned codePage);
