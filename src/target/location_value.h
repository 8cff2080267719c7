// The location values "UninstallString" and "InstallInfo": an optional path of
// anything in the target's folder, an asterisk, and the uninstall-information
// path ("D:\App\setup.exe*D:\App\vudoda.dat"); without an asterisk, the latter
// alone.
#pragma once

#include <cstdint>
#include <string>

#include "engine/installer_engine.h"

// Reads root\keyPath\valueName (the key opened with full access) and updates
// the candidates: candidateInfo always, candidateDir from the part before an
// asterisk after the first character, or from candidateInfo when still empty;
// candidateDir is then cut to its drive and folder. Reports nothing; a key or
// value that can't be read, or a package naming no product, changes nothing.
void ReadLocationValue(InstallerEngine& engine, uint32_t root, const std::string& keyPath, const std::string& valueName,
                       std::string& candidateDir, std::string& candidateInfo);
