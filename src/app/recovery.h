// The start-up's recovery step: as soon as the install folder is known, an
// earlier run that was cut short there is taken back (or a committed one's
// leftovers deleted) before anything else looks at the folder or its drive.
#pragma once

#include "engine/installer_engine.h"
#include "messages/fault.h"

// Nothing when start-up may go on; InterruptedRunNotUndone naming the file
// that could not be put back or deleted otherwise. notice is set when an
// unfinished run was found and taken back.
[[nodiscard]] StepFault RecoverFromInterruptedRun(Platform& platform, const std::string& installDir, bool& notice);

// The target configuration with the recovery right after it: 1 when start-up
// may go on, 0 after the fault's boxes. The player is told once that an
// interrupted update was undone. When the folder the registry names does not
// pass as the game's because a killed run had moved the game's program
// aside, that folder is recovered first and the target found again.
[[nodiscard]] int ConfigureTargetAndRecover(InstallerEngine& engine);
