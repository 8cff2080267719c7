// The ANSI code page of the running system, with its lead bytes as the system
// itself tells them.
#pragma once

#include "common/code_page.h"

CodePage SystemCodePage();
