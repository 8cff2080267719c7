// Every fake in one bundle, wired into a Platform for the code under test:
//
//   FakePlatform fake;            // code page 932; FakePlatform fake(950) for Big5
//   InstallerEngine engine(fake.platform, "C:\\setup.exe", "");
//   fake.files.PutFile(...);  fake.ui.Texts();  fake.system.sleeps; ...
//
// The shell writes its shortcuts into the bundle's file system.
#pragma once

#include "common/code_page.h"
#include "fakes/fake_file_system.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_shell.h"
#include "fakes/fake_system.h"
#include "fakes/fake_user_interface.h"
#include "platform/platform.h"

struct FakePlatform {
  explicit FakePlatform(unsigned codePageNumber = 932)
      : codePage(CodePage::ForNumber(codePageNumber)),
        files(codePage),
        registry(codePage),
        shell(files),
        ui(codePageNumber),
        platform{codePage, files, registry, shell, system, ui} {}
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  CodePage codePage;
  FakeFileSystem files;
  FakeRegistry registry;
  FakeShell shell;
  FakeSystem system;
  FakeUserInterface ui;
  Platform platform;
};
