// The start-up's package step: the reader's findings moved into the engine,
// and a refusal shown in its one box.
#pragma once

#include "engine/installer_engine.h"

// 1 when the engine holds a valid package; 0 after the refusal's message.
[[nodiscard]] int ReadPackage(InstallerEngine& engine);
