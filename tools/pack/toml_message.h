// The TOML parser's complaints in a publisher's words: what is wrong on the
// line and how manifests usually get it right, with the parser's own text
// kept for anything not recognised.
#pragma once

#include <string>
#include <string_view>

std::string TomlMessageForPerson(std::string_view parserDescription);
