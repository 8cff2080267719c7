// Default install folders written as a shell special-folder name followed by a
// path below it (CSIDL_PROGRAM_FILES\Maker\Game\), expanded through the shell.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell.h"

// The special folder's path followed directly by the rest of folderText;
// empty when folderText is empty or does not begin with a known name (matched
// case-sensitively, the longest name winning). A folder without a file-system
// path contributes nothing, so only the rest remains.
std::string ExpandSpecialFolder(Shell& shell, std::string_view folderText);
