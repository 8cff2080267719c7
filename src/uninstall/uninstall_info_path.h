// Turns the uninstall-information path found in the registry into the path of
// the list file that the install run merges and rewrites, or into the empty
// text when the target has no list file to update.
#pragma once

#include <string>

#include "common/code_page.h"

inline constexpr char kUninstallInfoFileName[] = "vudoda.dat";
inline constexpr char kAddFilesFileName[] = "addfiles.dat";

// useAddFilesList chooses the list form: the add-files list ("addfiles.dat",
// base name ADDFILES in any case) or the uninstall-information file
// ("vudoda.dat"). A folder gets the default file name appended. Always 1.
int CompleteUninstallInfoPath(const CodePage& page, int useAddFilesList, std::string& path);
