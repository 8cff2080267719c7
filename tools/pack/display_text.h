// Package texts (bytes in code page 932 or 950) shown to a publisher in UTF-8.
// Bytes that the code page cannot decode are shown as \xNN so that a damaged
// text still prints, and prints unambiguously.
#pragma once

#include <string>
#include <string_view>

// The text in UTF-8, character by character; undecodable bytes become \xNN.
std::string ToDisplayText(std::string_view text, unsigned codePage);

// True when every character of text decodes in the code page.
bool DecodesCleanly(std::string_view text, unsigned codePage);

// "U+00F1" for the first character of a UTF-8 text.
std::string CodePointName(std::string_view utf8Character);
