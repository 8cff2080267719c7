// The install run: writes every file of the package into the install folder,
// makes shortcuts, brings the uninstall list up to date, and on any failure
// removes what it put in place.
#pragma once

#include "app/installer_engine.h"

// Non-zero on success, zero on failure (its messages have been shown).
[[nodiscard]] int RunInstall(InstallerEngine& engine);
