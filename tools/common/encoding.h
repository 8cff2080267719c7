// Conversion between UTF-8 and the ANSI code pages the installer ships for
// (932, 950), for the native tools and tests (glibc iconv).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The iconv name of a Windows code page: 932 -> "CP932", 950 -> "CP950".
std::string IconvName(unsigned codePage);

// UTF-8 to the code page; empty when a character has no representation there.
// badCharacter, when given, receives the first UTF-8 character that failed.
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, unsigned codePage,
                                          std::string* badCharacter = nullptr);

// The code page to UTF-8; empty when the bytes are not valid in that code page.
std::optional<std::string> CodePageToUtf8(std::string_view text, unsigned codePage);
