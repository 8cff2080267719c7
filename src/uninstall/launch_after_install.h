// Starts the program the package names, once the install has succeeded.
#pragma once

#include <string>

#include "engine/installer_engine.h"
#include "messages/fault.h"
#include "package/records.h"
#include "platform/system.h"

// Starts installDir + the header's program with its arguments, in installDir.
[[nodiscard]] StepFault StartFollowUpProgram(System& system, const PackageHeader& header,
                                             const std::string& installDir);

// StartFollowUpProgram for the engine, its fault shown.
void LaunchAfterInstall(InstallerEngine& engine);
