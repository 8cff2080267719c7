// Bringing the target's uninstall-information list up to date at the end of
// the install run: the package's header actions (obsolete shortcuts go, the
// install folder's own list is taken over), then the merge and rewrite of the
// list file, which is replaced in one step so a failure leaves the old list.
#pragma once

#include <string_view>

#include "engine/installer_engine.h"
#include "messages/fault.h"

inline constexpr const char* kUninstallInfoFileName = "vudoda.dat";

// Carries out "A_SCUT_DEL" and "A_UPDATEZB_INFO" in order; reports nothing.
// A deleted shortcut is kept aside until the run commits.
void ApplyHeaderActions(InstallerEngine& engine);

// Nothing when the list was written or there is none to write; otherwise
// ListCreateFailed (the new list could not be created) or ListOpenFailed (the
// list could not be read or written) with the system's error, the old list
// as it was. The caller takes the run back.
[[nodiscard]] StepFault RewriteUninstallInfo(InstallerEngine& engine);
