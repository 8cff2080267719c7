// A failed file or folder operation is reported with the system's own text for
// its error code, in a box of its own, before the installer's message.
#pragma once

#include <cstdint>

#include "platform/platform.h"

void ShowSystemError(Platform& platform, uint32_t code);
