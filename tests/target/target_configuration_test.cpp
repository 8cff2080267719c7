// Target configuration end to end on the fakes: executables, location values,
// edition check, folder validation, messages, and the folder choice for a
// package that names no installed application.
#include "target/target_configuration.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "fakes/test_text.h"
#include "messages/message_ids.h"
#include "platform/win32_codes.h"
#include "target/edition_check.h"
#include "target/header_fields.h"
#include "target/location_value.h"

namespace {
// Uninstall entry under HKEY_LOCAL_MACHINE whose UninstallString tests set; the other two keys sit
// under HKEY_CURRENT_USER.
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Game";
const std::string kInstallKey = "Software\\Maker\\Game\\INSTALL";
const std::string kProductKey = "Software\\Maker\\Game";

// The product "Game" and maker "Maker" match kProductKey. Drives D and E exist, so their folders
// can be created and checked.
class TargetConfiguration : public ::testing::Test {
 protected:
  TargetConfiguration() {
    SetField(engine.header.productKeyName, "Game");
    SetField(engine.header.makerKeyName, "Maker");
    SetField(engine.header.targetExeNames, "GAME.EXE");
    fake.files.AddDrive('D');
    fake.files.AddDrive('E');
  }

  // Expected message texts come from the fake UI, so the tests do not depend on the wording.
  std::string Text(msg::Id id) { return fake.ui.LoadMessage(id); }
  // The folder must end in a backslash, because the file name is appended directly.
  void InstallGameAt(const std::string& folder) { fake.files.PutFile(folder + "GAME.EXE", "exe"); }
  void SetInstallInfo(const std::string& text) {
    fake.registry.SetString(reg::kCurrentUser, kInstallKey, "InstallInfo", text);
  }

  FakePlatform fake;
  // The installer's own folder, "C:\Setup\", is what an unnamed target proposes when its default
  // folder has no special name.
  InstallerEngine engine{fake.platform, "C:\\Setup\\setup.exe", ""};
};

// Separators also include CR, LF and VT; runs of separators produce no empty names, and
// double-byte names are kept whole.
TEST(SplitTargetExeNames, SplitsAtBlanksCommasSemicolonsAndTabs) {
  struct Case {
    std::string field;
    std::vector<std::string> names;
  } cases[] = {
      {"A.EXE, B.EXE;C.EXE", {"A.EXE", "B.EXE", "C.EXE"}},
      {"", {}},
      {",, ;\t;", {}},
      {"\tA.EXE\r\n", {"A.EXE"}},
      {"\nA.EXE\n,\vB.EXE", {"A.EXE", "B.EXE"}},
      {std::string("A.EXE\0junk B.EXE", 16), {"A.EXE", "B.EXE"}},  // every byte is scanned
      {Cp932("ゲーム.EXE") + ";X", {Cp932("ゲーム.EXE"), "X"}},
      {std::string(64, 'N'), {std::string(64, 'N')}},
  };
  for (const auto& c : cases) {
    // A fixed-width field like the header's, so the split works on the raw field bytes, not on a C
    // string.
    char field[format::kTargetExeNamesWidth];
    SetField(field, c.field, true);
    EXPECT_EQ(SplitTargetExeNames(field), c.names) << c.field;
  }
}

// The part before an asterisk sets the folder, cut after its last backslash; the part after it
// becomes the list path. Without an asterisk the whole text is the list path, and its folder is
// used only if none was set before. Non-string types, unterminated text and data over 1024 bytes
// leave both outputs unchanged.
TEST_F(TargetConfiguration, LocationValues) {
  const std::string so = Cp932("ソ");  // trail byte 0x5C
  struct Case {
    const char* what;
    uint32_t type;
    std::string data;  // raw bytes, NUL included where wanted
    // Before and after values for the folder and list path, to show which parts a case overwrites.
    std::string dirBefore, infoBefore, dir, info;
  } cases[] = {
      {"location and folder", reg::kSz, std::string("D:\\App\\setup.exe*D:\\App\\\0", 25), "", "", "D:\\App\\",
       "D:\\App\\"},
      {"list file alone", reg::kSz, std::string("D:\\App\\vudoda.dat\0", 18), "", "", "D:\\App\\",
       "D:\\App\\vudoda.dat"},
      {"leading asterisk", reg::kSz, std::string("*D:\\App\\\0", 9), "", "", "D:\\App\\", "D:\\App\\"},
      {"no trailing backslash", reg::kSz, std::string("D:\\Games\\App*X\0", 15), "", "", "D:\\Games\\", "X"},
      {"leading asterisk keeps the folder", reg::kSz, std::string("*D:\\App\\\0", 9), "C:\\Old\\", "old", "C:\\Old\\",
       "D:\\App\\"},
      {"no asterisk keeps the folder", reg::kSz, std::string("D:\\App\\a.dat\0", 13), "C:\\Old\\", "old", "C:\\Old\\",
       "D:\\App\\a.dat"},
      {"asterisk replaces the folder", reg::kSz, std::string("E:\\New\\x.exe*y\0", 15), "C:\\Old\\", "old", "E:\\New\\",
       "y"},
      {"folder without drive", reg::kSz, std::string("Games\\App\\x.exe\0", 16), "", "", "Games\\App\\",
       "Games\\App\\x.exe"},
      {"bare file name", reg::kSz, std::string("vudoda.dat\0", 11), "", "", "", "vudoda.dat"},
      {"expandable taken unexpanded", reg::kExpandSz, std::string("%ROOT%\\App\\a*b\0", 15), "", "", "%ROOT%\\App\\",
       "b"},
      {"zero bytes read as empty", reg::kSz, "", "C:\\Old\\", "old", "C:\\Old\\", ""},
      {"text ends at its first NUL", reg::kSz, std::string("D:\\A\\b\0*X\0", 10), "", "", "D:\\A\\", "D:\\A\\b"},
      {"double-byte folder", reg::kSz, "D:\\" + so + "\\" + so + "*Z" + '\0', "", "", "D:\\" + so + "\\", "Z"},
      {"not NUL-terminated", reg::kSz, "D:\\App\\", "C:\\Old\\", "old", "C:\\Old\\", "old"},
      {"a DWORD", reg::kDword, std::string("\1\0\0\0", 4), "C:\\Old\\", "old", "C:\\Old\\", "old"},
      {"binary", reg::kBinary, std::string("D:\\A\\\0", 6), "C:\\Old\\", "old", "C:\\Old\\", "old"},
      {"1024 bytes fit", reg::kSz, "D:\\" + std::string(1020, 'a') + '\0', "", "", "D:\\",
       "D:\\" + std::string(1020, 'a')},
      {"1025 bytes do not", reg::kSz, "D:\\" + std::string(1021, 'a') + '\0', "C:\\Old\\", "old", "C:\\Old\\", "old"},
  };
  // Every case rewrites the same value, so each read sees only that case's type and bytes.
  for (const auto& c : cases) {
    fake.registry.SetValue(reg::kCurrentUser, kInstallKey, "InstallInfo", c.type, c.data);
    std::string dir = c.dirBefore;
    std::string info = c.infoBefore;
    // The folder and list path are in-out: the read changes only what the value supplies.
    ReadLocationValue(engine, reg::kCurrentUser, kInstallKey, "InstallInfo", dir, info);
    EXPECT_EQ(dir, c.dir) << c.what;
    EXPECT_EQ(info, c.info) << c.what;
  }
}

// A key that can only be read yields nothing, because the location key is opened for full access.
// A missing value yields nothing, and with no product name the registry is never opened.
TEST_F(TargetConfiguration, LocationKeysNeedFullAccessAndANamedProduct) {
  SetInstallInfo("D:\\App\\vudoda.dat");
  fake.registry.RestrictAccess(reg::kCurrentUser, kInstallKey, reg::kRead);
  std::string dir, info;
  ReadLocationValue(engine, reg::kCurrentUser, kInstallKey, "InstallInfo", dir, info);
  EXPECT_EQ(dir + info, "");
  EXPECT_EQ(fake.registry.Opens().back().access, reg::kAllAccess);

  fake.registry.RestrictAccess(reg::kCurrentUser, kInstallKey, reg::kAllAccess);
  ReadLocationValue(engine, reg::kCurrentUser, kInstallKey, "Missing", dir, info);
  EXPECT_EQ(dir + info, "");

  SetField(engine.header.productKeyName, "");
  fake.registry.ClearOpens();
  ReadLocationValue(engine, reg::kCurrentUser, kInstallKey, "InstallInfo", dir, info);
  EXPECT_EQ(dir + info, "");
  EXPECT_TRUE(fake.registry.Opens().empty());
}

// The folder and list path come from InstallInfo, the executable is found there, and the current
// directory becomes the folder without its trailing backslash.
TEST_F(TargetConfiguration, FolderFromInstallInfo) {
  SetInstallInfo("D:\\Game\\game.exe*D:\\Game\\vudoda.dat");
  InstallGameAt("D:\\Game\\");
  ASSERT_EQ(ConfigureTarget(engine), 1);
  EXPECT_EQ(engine.installDir, "D:\\Game\\");
  EXPECT_EQ(engine.uninstallInfoPath, "D:\\Game\\vudoda.dat");
  EXPECT_EQ(engine.targetExeList, std::vector<std::string>{"GAME.EXE"});
  EXPECT_EQ(fake.files.GetCurrentDirectory(), "D:\\Game");
  EXPECT_TRUE(fake.ui.Boxes().empty());
}

// Without an asterisk, InstallInfo replaces only the list path and keeps the folder from
// UninstallString. With one, it replaces both, and a list path ending in a backslash gets
// "vudoda.dat" appended.
TEST_F(TargetConfiguration, InstallInfoDecidesTheListAndTheFolderOnlyWithAnAsterisk) {
  fake.registry.SetString(reg::kLocalMachine, kUninstallKey, "UninstallString", "D:\\Game\\uninst.exe*E:\\x.dat");
  SetInstallInfo("D:\\Elsewhere\\vudoda.dat");
  InstallGameAt("D:\\Game\\");
  ASSERT_EQ(ConfigureTarget(engine), 1);
  EXPECT_EQ(engine.installDir, "D:\\Game\\");
  EXPECT_EQ(engine.uninstallInfoPath, "D:\\Elsewhere\\vudoda.dat");

  SetInstallInfo("E:\\Game\\game.exe*E:\\Game\\");
  InstallGameAt("E:\\Game\\");
  ASSERT_EQ(ConfigureTarget(engine), 1);
  EXPECT_EQ(engine.installDir, "E:\\Game\\");
  EXPECT_EQ(engine.uninstallInfoPath, "E:\\Game\\vudoda.dat");
}

// The read-only uninstall entry is skipped, so no folder is found even though the game exists
// there, and the message has no bracketed tail.
TEST_F(TargetConfiguration, UninstallStringSkippedWithoutFullAccess) {
  fake.registry.SetString(reg::kLocalMachine, kUninstallKey, "UninstallString", "D:\\Game\\uninst.exe*D:\\Game\\");
  fake.registry.RestrictAccess(reg::kLocalMachine, kUninstallKey, reg::kRead);
  fake.registry.AddKey(reg::kCurrentUser, kProductKey);
  InstallGameAt("D:\\Game\\");
  EXPECT_EQ(ConfigureTarget(engine), 0);
  EXPECT_EQ(fake.ui.Texts(), std::vector<std::string>{Text(msg::kTargetNotFound)});
}

// One of several listed executables is enough, a folder named like the executable counts, and with
// no names listed an existing folder is enough.
TEST_F(TargetConfiguration, AcceptedFolders) {
  SetField(engine.header.targetExeNames, "A.EXE, B.EXE;C.EXE");
  SetInstallInfo("D:\\Game\\");
  fake.files.PutFile("D:\\Game\\C.EXE", "");
  EXPECT_EQ(ConfigureTarget(engine), 1);

  SetField(engine.header.targetExeNames, "GAME.EXE");
  SetInstallInfo("E:\\Game\\");
  fake.files.PutFolder("E:\\Game\\GAME.EXE");  // a folder of that name counts
  EXPECT_EQ(ConfigureTarget(engine), 1);

  SetField(engine.header.targetExeNames, "");
  SetInstallInfo("E:\\Empty\\");
  fake.files.PutFolder("E:\\Empty");
  EXPECT_EQ(ConfigureTarget(engine), 1);
  EXPECT_EQ(engine.installDir, "E:\\Empty\\");
  EXPECT_TRUE(fake.ui.Boxes().empty());
}

// Whatever folder and list path were found are appended in brackets, each on its own line, whether
// or not they exist.
TEST_F(TargetConfiguration, TargetNotFoundShowsWhatWasFoundInBrackets) {
  struct Case {
    const char* what;
    std::string installInfo;  // empty: no value
    std::string tail;
  } cases[] = {
      {"folder without the executable", "D:\\Game\\x.exe*D:\\Game\\vudoda.dat", "[D:\\Game\\]\n[D:\\Game\\vudoda.dat]"},
      {"missing folder", "D:\\Gone\\vudoda.dat", "[D:\\Gone\\]\n[D:\\Gone\\vudoda.dat]"},
      {"only a list path", "vudoda.dat", "[vudoda.dat]"},
      {"nothing", "", ""},
  };
  fake.files.PutFolder("D:\\Game");
  fake.registry.AddKey(reg::kCurrentUser, kInstallKey);
  for (const auto& c : cases) {
    fake.ui.ClearBoxes();
    fake.registry.SetString(reg::kCurrentUser, kInstallKey, "InstallInfo", c.installInfo);
    // A DWORD is ignored by the location read, so the empty case finds neither folder nor list
    // path.
    if (c.installInfo.empty())
      fake.registry.SetValue(reg::kCurrentUser, kInstallKey, "InstallInfo", reg::kDword, "1234");
    EXPECT_EQ(ConfigureTarget(engine), 0) << c.what;
    EXPECT_EQ(fake.ui.Texts(), std::vector<std::string>{Text(msg::kTargetNotFound) + c.tail}) << c.what;
    // The box offers only OK.
    EXPECT_EQ(fake.ui.Boxes()[0].type, win32::kMbOk);
  }
}

// The folder is already set from UninstallString when the missing product key under
// HKEY_CURRENT_USER ends the run with a registry message.
TEST_F(TargetConfiguration, MissingProductKeyAfterTheFolderWasFound) {
  fake.registry.SetString(reg::kLocalMachine, kUninstallKey, "UninstallString", "D:\\Game\\uninst.exe");
  InstallGameAt("D:\\Game\\");
  EXPECT_EQ(ConfigureTarget(engine), 0);
  EXPECT_EQ(fake.ui.Texts(), std::vector<std::string>{Text(msg::kRegistryMissing)});
  EXPECT_EQ(engine.installDir, "D:\\Game\\");
}

// An uninstall entry whose DisplayName equals the header's name, together with the App Paths
// "Path" for the executable, outweighs InstallInfo. The folder gains a trailing backslash, and the
// list path becomes addfiles.dat in that folder.
TEST_F(TargetConfiguration, RegisteredTargetUsesItsAddFilesList) {
  fake.registry.Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\{1234}]
"DisplayName"="Game Deluxe"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\App Paths\GAME.EXE]
"Path"="D:\\Game"

[HKEY_CURRENT_USER\Software\Maker\Game]
)");
  SetField(engine.header.uninstallDisplayName, "Game Deluxe");
  SetInstallInfo("C:\\Old\\old.exe*C:\\Old\\vudoda.dat");
  InstallGameAt("D:\\Game\\");
  ASSERT_EQ(ConfigureTarget(engine), 1);
  EXPECT_EQ(engine.useAddFilesList, 1);
  EXPECT_EQ(engine.installDir, "D:\\Game\\");
  EXPECT_EQ(engine.uninstallInfoPath, "D:\\Game\\addfiles.dat");
}

// The edition marker is "Xeno", and the folder comes from UninstallString. The product key is not
// created here, so each test decides whether it exists.
class EditionCheck : public TargetConfiguration {
 protected:
  EditionCheck() {
    SetField(engine.header.editionKeyName, "Xeno");
    fake.registry.SetString(reg::kLocalMachine, kUninstallKey, "UninstallString", "D:\\Game\\");
    InstallGameAt("D:\\Game\\");
  }
};

// The search goes below the given key to any depth, ignoring case, and compares subkey and value
// names but never value data.
TEST_F(EditionCheck, MarkerFoundAtAnyDepthAsKeyOrValue) {
  struct Case {
    const char* what;
    std::string key;    // below the product key
    std::string value;  // empty: the key itself is the marker
    bool found;
  } cases[] = {
      {"subkey, other case", "Parts\\Deep\\XENO", "", true},
      {"value, other case", "Parts\\Deep", "xeno", true},
      {"value of the product key", "", "Xeno", true},
      {"data are not names", "Parts", "", false},
  };
  for (const auto& c : cases) {
    // Each case gets its own platform, so markers from earlier cases do not remain.
    FakePlatform local;
    InstallerEngine fresh(local.platform, "C:\\setup.exe", "");
    fresh.header = engine.header;
    const std::string at = c.key.empty() ? kProductKey : kProductKey + "\\" + c.key;
    if (c.value.empty()) {
      local.registry.AddKey(reg::kCurrentUser, at);
      // A value whose data equal the marker is added in the key cases, so that a match on data
      // would show as a wrong result.
      local.registry.SetString(reg::kCurrentUser, kProductKey + "\\Other", "Name", "Xeno");
    } else {
      local.registry.SetString(reg::kCurrentUser, at, c.value, "1");
    }
    auto key = local.registry.Open(reg::kCurrentUser, kProductKey, reg::kRead);
    EXPECT_EQ(static_cast<bool>(FindKeyOrValue(local.codePage, key.get(), "Xeno")), c.found) << c.what;
  }
}

// When the marker is deeper than the starting key, the match points to the key that holds it, and
// that key is owned by the match.
TEST_F(EditionCheck, FindKeyOrValueReturnsTheKeyThatHoldsTheMarker) {
  fake.registry.AddKey(reg::kCurrentUser, kProductKey + "\\A\\B\\Xeno");
  fake.registry.SetString(reg::kCurrentUser, kProductKey + "\\A", "Other", "");
  auto product = fake.registry.Open(reg::kCurrentUser, kProductKey, reg::kRead);
  const KeyOrValueMatch match = FindKeyOrValue(fake.codePage, product.get(), "xeno");
  ASSERT_TRUE(match);
  ASSERT_NE(match.key, product.get());
  EXPECT_EQ(match.ownedKey.get(), match.key);
  uint32_t type = 0, size = 0;
  // Querying "Other" fails because that value lives on A, one level above the match.
  EXPECT_NE(match.key->QueryValue("Other", type, nullptr, size), win32::kErrorSuccess);
  std::string name;
  ASSERT_EQ(match.key->EnumKey(0, name, 512), win32::kErrorSuccess);
  EXPECT_EQ(name, "Xeno");  // the match is B, the key that holds the marker
  // A null starting key gives no match.
  EXPECT_FALSE(FindKeyOrValue(fake.codePage, nullptr, "Xeno"));
}

// An expansion package fails with the edition message until the marker exists somewhere below the
// product key.
TEST_F(EditionCheck, ExpansionPackageNeedsTheMarker) {
  engine.header.requiresEdition = 1;
  fake.registry.AddKey(reg::kCurrentUser, kProductKey + "\\Sub");
  EXPECT_EQ(ConfigureTarget(engine), 0);
  EXPECT_EQ(fake.ui.Texts(), std::vector<std::string>{Text(msg::kEditionMissing)});

  fake.ui.ClearBoxes();
  fake.registry.AddKey(reg::kCurrentUser, kProductKey + "\\Sub\\xeno");
  EXPECT_EQ(ConfigureTarget(engine), 1);
  EXPECT_TRUE(fake.ui.Boxes().empty());
}

// A base package fails when the marker is present, here as a value name.
TEST_F(EditionCheck, BasePackageRefusesTheMarker) {
  fake.registry.SetString(reg::kCurrentUser, kProductKey + "\\Sub", "Xeno", "1");
  EXPECT_EQ(ConfigureTarget(engine), 0);
  EXPECT_EQ(fake.ui.Texts(), std::vector<std::string>{Text(msg::kEditionPresent)});
}

// Without the product key, the registry message comes first and the edition is never checked.
TEST_F(EditionCheck, MissingProductKeyGivesNoEditionMessageButMessage153) {
  engine.header.requiresEdition = 1;
  EXPECT_EQ(ConfigureTarget(engine), 0);
  EXPECT_EQ(fake.ui.Texts(), std::vector<std::string>{Text(msg::kRegistryMissing)});
}

// No product name, so the location keys are skipped; the shell maps 0x26 to "C:\Program Files" for
// default folders.
class UnnamedTarget : public TargetConfiguration {
 protected:
  UnnamedTarget() {
    SetField(engine.header.productKeyName, "");
    SetField(engine.header.editionKeyName, "Xeno");
    fake.shell.specialFolders[0x26] = "C:\\Program Files";
  }
};

// The default folder is expanded through the shell to start the folder dialog. The chosen folder
// gains a backslash, the current directory stays "C:\" and the registry is never opened.
TEST_F(UnnamedTarget, UserChoosesStartingFromTheDefaultFolder) {
  SetField(engine.header.defaultInstallDir, "CSIDL_PROGRAM_FILES\\Maker\\Game\\");
  fake.shell.browseAnswers = {std::string("E:\\Games")};
  EXPECT_EQ(ConfigureTarget(engine), 1);
  EXPECT_EQ(engine.installDir, "E:\\Games\\");
  EXPECT_EQ(engine.uninstallInfoPath, "");
  ASSERT_EQ(fake.shell.browseCalls.size(), 1u);
  EXPECT_EQ(fake.shell.browseCalls[0].initialDir, "C:\\Program Files\\Maker\\Game\\");
  EXPECT_EQ(fake.files.GetCurrentDirectory(), "C:\\");
  EXPECT_TRUE(fake.registry.Opens().empty());
}

// A default folder without a special name makes the dialog start in the installer's folder. The
// fake gives no answer, the user is asked whether to stop, and the folder stays set although 0 is
// returned.
TEST_F(UnnamedTarget, PlainDefaultFolderProposesTheInstallersOwnFolder) {
  SetField(engine.header.defaultInstallDir, "D:\\Games\\");
  EXPECT_EQ(ConfigureTarget(engine), 0);  // cancel, then Yes
  EXPECT_EQ(engine.installDir, "C:\\Setup\\");
  ASSERT_EQ(fake.shell.browseCalls.size(), 1u);
  EXPECT_EQ(fake.shell.browseCalls[0].initialDir, "C:\\Setup\\");
  EXPECT_EQ(fake.ui.Texts(), (std::vector<std::string>{Text(msg::kChooseFolder), Text(msg::kAskStop)}));
}

// Even without a product name, the folder comes from the uninstall entry and App Paths, the
// executable is checked there, and no folder dialog opens.
TEST_F(UnnamedTarget, FolderFoundThroughTheUninstallEntryIsValidated) {
  fake.registry.SetString(reg::kLocalMachine, kUninstallKey, "DisplayName", "Game Deluxe");
  fake.registry.SetString(reg::kLocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\GAME.EXE",
                          "Path", "D:\\Game");
  SetField(engine.header.uninstallDisplayName, "Game Deluxe");
  InstallGameAt("D:\\Game\\");
  EXPECT_EQ(ConfigureTarget(engine), 1);
  EXPECT_EQ(engine.installDir, "D:\\Game\\");
  EXPECT_EQ(engine.uninstallInfoPath, "D:\\Game\\addfiles.dat");
  EXPECT_TRUE(fake.shell.browseCalls.empty());
  EXPECT_TRUE(fake.ui.Boxes().empty());
}
}  // namespace
