// Conversions between the ANSI code page that the installer's windows use
// (932 or 950 under Wine's ja_JP / zh_TW locales) and the UTF-8 in which the
// driver writes its transcript and reads its scripts.
#pragma once

#include <string>

std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);
