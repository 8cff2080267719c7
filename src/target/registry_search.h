// Walking registry subtrees named by registry paths: listing every key below a
// path, and collecting the keys whose string values or own names equal a text.
// Result lists only grow at their end; a key may appear in them twice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "platform/registry.h"

// Appends every key below path (each before its own subkeys when recursive,
// siblings in enumeration order) as path + "\" + name, without a trailing
// separator. A key that can't be opened is skipped with everything below it.
void ListSubkeys(Registry& registry, const CodePage& page, std::string_view path, std::vector<std::string>& list,
                 bool recursive);

// Appends path with a trailing separator, once, when the key has a REG_SZ value
// whose text equals text without regard to case.
void FindStringValueKey(Registry& registry, const CodePage& page, std::string_view path, std::string_view text,
                        std::vector<std::string>& results);

// Appends, below and including rootPath, every key holding a string value equal
// to text (with trailing separator) and every key named text (without), in
// the order of ListSubkeys, the root's own value match first. Returns the
// number of entries in results afterwards.
std::size_t SearchRegistryTree(Registry& registry, const CodePage& page, std::string_view rootPath,
                               std::string_view text, std::vector<std::string>& results);
