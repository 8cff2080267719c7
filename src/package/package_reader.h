// Finds the package inside the running executable, checks it, and loads the
// header, actions and file table into the engine. Every failure is shown in one
// message box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/installer_engine.h"

// 1 when the engine holds a valid package; 0 after the failure message.
[[nodiscard]] int ReadPackage(InstallerEngine& engine);
