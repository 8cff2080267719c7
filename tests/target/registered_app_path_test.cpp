// The lookup of a target registered in the system's Uninstall and App Paths keys.
#include "target/registered_app_path.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "target/header_fields.h"

namespace {
// An Uninstall entry whose DisplayName matches the header's name apart from case, and App Paths
// entries for both executables, with SECOND.EXE loaded before FIRST.EXE.
const char kRegistration[] = R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Game]
"DisplayName"="Game Deluxe"
"UninstallString"="D:\\Game\\uninst.exe"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\SECOND.EXE]
"Path"="D:\\Second"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\FIRST.EXE]
"Path"="D:\\First"
)";

// The engine gets the display name "GAME deluxe" and the executables in the order first.exe,
// second.exe. dir and info hold earlier candidates, so the tests can see whether the lookup
// replaced them.
class RegisteredAppPath : public ::testing::Test {
 protected:
  RegisteredAppPath() {
    SetField(engine.header.uninstallDisplayName, "GAME deluxe");
    engine.targetExeList = {"first.exe", "second.exe"};
  }

  void Find() { FindRegisteredAppPath(engine, dir, info); }

  FakePlatform fake;
  InstallerEngine engine{fake.platform, "C:\\Setup\\setup.exe", ""};
  std::string dir = "C:\\Before\\";
  std::string info = "C:\\Before\\vudoda.dat";
};

// The executable list order decides, not registry order, so FIRST.EXE's Path wins. info gets that
// folder with a trailing backslash.
TEST_F(RegisteredAppPath, FirstExecutableWithAStringPathWins) {
  fake.registry.Load(kRegistration);
  Find();
  EXPECT_EQ(engine.useAddFilesList, 1);
  EXPECT_EQ(dir, "D:\\First");
  EXPECT_EQ(info, "D:\\First\\");  // a folder, so the list file goes into it
}

// A Path stored as an expandable string or as a dword is skipped for the next executable. When
// none is left, dir and info stay as they were, yet useAddFilesList is still set because the
// program is registered.
TEST_F(RegisteredAppPath, EntriesWithoutAStringPathAreSkipped) {
  fake.registry.Load(kRegistration);
  const std::string appPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
  fake.registry.SetString(reg::kLocalMachine, appPaths + "FIRST.EXE", "Path", "D:\\Expanded", reg::kExpandSz);
  Find();
  EXPECT_EQ(dir, "D:\\Second");

  fake.registry.SetDword(reg::kLocalMachine, appPaths + "SECOND.EXE", "Path", 1);
  dir = info = "kept";
  Find();
  EXPECT_EQ(dir, "kept");
  EXPECT_EQ(info, "kept");
  EXPECT_EQ(engine.useAddFilesList, 1);
}

// Registration alone sets useAddFilesList, even with no App Paths keys to supply a folder.
TEST_F(RegisteredAppPath, RegisteredWithoutAppPathsKeepsTheCandidates) {
  fake.registry.SetString(reg::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Game",
                          "DisplayName", "Game Deluxe");
  Find();
  EXPECT_EQ(engine.useAddFilesList, 1);
  EXPECT_EQ(dir, "C:\\Before\\");
  EXPECT_EQ(info, "C:\\Before\\vudoda.dat");
}

// An Uninstall subkey named after a listed executable, matched without regard to case, counts as
// registered without any DisplayName.
TEST_F(RegisteredAppPath, AnUninstallKeyNamedLikeAnExecutableCountsAsRegistered) {
  fake.registry.AddKey(reg::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SECOND.EXE");
  fake.registry.SetString(reg::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\SECOND.EXE",
                          "Path", "E:\\S");
  Find();
  EXPECT_EQ(engine.useAddFilesList, 1);
  EXPECT_EQ(dir, "E:\\S");
}

// With no matching DisplayName the lookup leaves useAddFilesList at 0 and keeps both candidates.
TEST_F(RegisteredAppPath, NotRegisteredChangesNothing) {
  fake.registry.Load(kRegistration);
  SetField(engine.header.uninstallDisplayName, "Another Game");
  Find();
  EXPECT_EQ(engine.useAddFilesList, 0);
  EXPECT_EQ(dir, "C:\\Before\\");
  EXPECT_EQ(info, "C:\\Before\\vudoda.dat");
}

// An empty display name skips the search entirely. No key is opened, even though an Uninstall key
// named FIRST.EXE exists.
TEST_F(RegisteredAppPath, EmptyDisplayNameSkipsTheLookup) {
  fake.registry.Load(kRegistration);
  fake.registry.AddKey(reg::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\FIRST.EXE");
  SetField(engine.header.uninstallDisplayName, "");
  Find();
  EXPECT_EQ(engine.useAddFilesList, 0);
  EXPECT_EQ(dir, "C:\\Before\\");
  EXPECT_TRUE(fake.registry.Opens().empty());
}
}  // namespace
