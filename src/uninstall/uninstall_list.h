// Bringing the target's uninstall-information list up to date at the end of
// the install run: the package's header actions (obsolete shortcuts go, the
// install folder's own list is taken over), then the merge and rewrite of the
// list file, which is replaced in one step so a failure leaves the old list.
#pragma once

#include <string_view>

#include "app/installer_engine.h"

inline constexpr const char* kUninstallInfoFileName = "vudoda.dat";

// Carries out "A_SCUT_DEL" and "A_UPDATEZB_INFO" in order; reports nothing.
// A deleted shortcut is kept aside until the run commits.
void ApplyHeaderActions(InstallerEngine& engine);

// 1 when the list was written or there is none to write; 0 after the system's
// text, the removal of what the run put in place, and message 147 (the new
// list could not be created) or 148 (the list could not be read or written).
[[nodiscard]] int RewriteUninstallInfo(InstallerEngine& engine);
