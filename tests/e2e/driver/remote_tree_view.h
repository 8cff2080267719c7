// Selecting an item of a tree view that belongs to another process (the
// shell's folder browser): the item texts are read through a buffer allocated
// in that process, since tree-view messages carry pointers that Wine, like
// Windows, does not carry across processes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Expands the tree from its root along items whose texts contain the given
// parts (UTF-8), in order ("*" stands for any item), and selects the last one.
// False, with why set, when no path of items matches.
bool SelectTreePath(HANDLE process, HWND tree, const std::vector<std::string>& parts, std::string& why);
