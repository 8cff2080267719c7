// The installer engine's own path, its closing and its destruction after a
// package read that stopped half-way.
#include "engine/installer_engine.h"

#include <gtest/gtest.h>

#include "app/read_package.h"
#include "fakes/fake_platform.h"
#include "fakes/package_builder.h"
#include "package/package_reader.h"

namespace {

// The module path wins when it is non-empty. Otherwise the path comes from the command line:
// quotes are stripped, an unquoted path keeps its trailing space, and the text ends at '*'. A
// 300-character module path comes back cut to 259 characters.
TEST(InstallerEngine, OwnPathFallsBackToTheCommandLine) {
  struct Case {
    std::string modulePath, commandLine, expected;
  } cases[] = {
      {"C:\\Game\\setup.exe", "\"D:\\other.exe\" /x", "C:\\Game\\setup.exe"},
      {"", "\"C:\\dir\\setup.exe\" /x", "C:\\dir\\setup.exe"},
      {"", "C:\\dir\\setup.exe /x", "C:\\dir\\setup.exe "},  // no quotes: only the switch goes
      {"", "C:\\dir\\set*up.exe", "C:\\dir\\set"},
      {"", "", ""},
      {std::string(300, 'a'), "", std::string(259, 'a')},
  };
  FakePlatform fake;
  for (const Case& c : cases) {
    InstallerEngine engine(fake.platform, c.modulePath, c.commandLine);
    EXPECT_EQ(engine.exePath, c.expected) << c.commandLine;
  }
}

// Closing twice gives the same state. Entries, the entry count and both files are released, while
// the install folder, the header title and dataStart survive.
TEST(InstallerEngine, CloseInstallationTwiceKeepsFolderAndHeader) {
  FakePlatform fake;
  const std::vector<uint8_t> bytes = PackageBuilder().Title("t").File("a.txt", "x").File("b.txt", "y").Build();
  fake.files.PutFile("C:\\setup.exe", std::string(bytes.begin(), bytes.end()));
  InstallerEngine engine(fake.platform, "C:\\setup.exe", "");
  ASSERT_EQ(ReadPackage(engine), 1);
  engine.installDir = "C:\\Game\\";
  const uint32_t dataStart = engine.dataStart;
  for (int i = 0; i < 2; ++i) {
    engine.CloseInstallation();
    EXPECT_EQ(engine.entryCount, 0u);
    EXPECT_TRUE(engine.entries.empty());
    EXPECT_EQ(engine.packageFile, nullptr);
    EXPECT_EQ(engine.outputFile, nullptr);
    EXPECT_EQ(engine.installDir, "C:\\Game\\");
    EXPECT_EQ(FieldText(engine.header.title), "t");
    EXPECT_EQ(engine.dataStart, dataStart);
  }
}

// The read fails, yet three entries already exist, the third with an empty name, and the package
// file is still open. Destroying the engine must cope with that partial state.
TEST(InstallerEngine, DestroyedAfterAReadThatStoppedHalfWay) {
  FakePlatform fake;
  const BuiltInstaller built =
      PackageBuilder().File("first.txt", "1").File("second.txt", "2").File("third.txt", "3").BuildWithLayout();
  std::vector<uint8_t> bytes = built.bytes;
  bytes.resize(built.dataStart - 40);  // inside the third entry
  fake.files.PutFile("C:\\setup.exe", std::string(bytes.begin(), bytes.end()));
  auto engine = std::make_unique<InstallerEngine>(fake.platform, "C:\\setup.exe", "");
  ASSERT_EQ(ReadPackage(*engine), 0);
  ASSERT_EQ(engine->entries.size(), 3u);
  EXPECT_EQ(engine->entryCount, 3u);
  EXPECT_EQ(engine->entries[0].name, "first.txt");
  EXPECT_EQ(engine->entries[1].name, "second.txt");
  EXPECT_TRUE(engine->entries[2].name.empty());
  EXPECT_NE(engine->packageFile, nullptr);
  engine.reset();  // under ASan: every entry and the open file freed exactly once
}

}  // namespace
