// <windows.h> as the Win32 parts of the installer include it: lean, without the
// min/max macros, and without the -A/-W switch macros whose names clash with
// methods of our own platform interfaces (DeleteFile, MessageBox, ...). The code
// here calls the -A functions by their full names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef CreateDirectory
#undef DeleteFile
#undef GetCurrentDirectory
#undef MessageBox
#undef MoveFile
#undef RemoveDirectory
#undef SetCurrentDirectory
