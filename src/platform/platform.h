// Everything the core may ask of the operating system, passed in as one bundle
// (no globals). The Win32 implementation lives in platform/win32; unit tests
// pass fakes.
#pragma once

#include "common/code_page.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "platform/user_interface.h"

struct Platform {
  CodePage codePage;
  FileSystem& files;
  Registry& registry;
  Shell& shell;
  System& system;
  UserInterface& ui;
};
