// Starting the package's follow-up program: paths, the command line glued
// without a blank, and the one message when it cannot start.
#include "uninstall/launch_after_install.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "messages/show_message.h"

namespace {

struct LaunchFixture {
  // fake is declared before engine, so it is built first and fake.platform already exists when
  // engine's initializer takes it; the EXPECTs fail the test if SetFieldText refuses either value.
  LaunchFixture(const std::string& program, const std::string& arguments) : engine(fake.platform, "C:\\setup.exe", "") {
    engine.installDir = "C:\\Game\\";
    EXPECT_TRUE(SetFieldText(engine.header.launchProgram, program));
    EXPECT_TRUE(SetFieldText(engine.header.launchArguments, arguments));
  }
  FakePlatform fake;
  InstallerEngine engine;
};

// The cases show the command line is the stored program followed directly by the arguments, so
// "/first" gives Tools\Notes.exe/first with no blank added; the module path joins installDir and
// the program.
TEST(LaunchAfterInstall, BuildsModulePathAndCommandLine) {
  struct Case {
    std::string program, arguments, commandLine;
  } cases[] = {
      {"Tools\\Notes.exe", " /first", "Tools\\Notes.exe /first"},
      {"Tools\\Notes.exe", "/first", "Tools\\Notes.exe/first"},
      {"Notes.exe", "", "Notes.exe"},
  };
  for (const Case& c : cases) {
    LaunchFixture f(c.program, c.arguments);
    LaunchAfterInstall(f.engine);
    // ASSERT rather than EXPECT, so element 0 is never read from an empty list.
    ASSERT_EQ(f.fake.system.startedProcesses.size(), 1u);
    const FakeSystem::StartedProcess& started = f.fake.system.startedProcesses[0];
    EXPECT_EQ(started.module, "C:\\Game\\" + c.program);
    EXPECT_EQ(started.commandLine, c.commandLine);
    EXPECT_EQ(started.currentDirectory, "C:\\Game\\");
    EXPECT_TRUE(f.fake.ui.Boxes().empty());
  }
}

TEST(LaunchAfterInstall, NothingToStartWithoutAProgram) {
  LaunchFixture f("", " /first");
  LaunchAfterInstall(f.engine);
  EXPECT_TRUE(f.fake.system.startedProcesses.empty());
  EXPECT_TRUE(f.fake.ui.Boxes().empty());
}

// The message names the program as stored, relative to the install folder, not the joined module
// path that was started.
TEST(LaunchAfterInstall, FailureNamesTheStoredRelativePath) {
  LaunchFixture f("Tools\\100%.exe", "");
  f.fake.system.startProcessSucceeds = false;
  LaunchAfterInstall(f.engine);
  EXPECT_EQ(f.fake.ui.Texts(),
            std::vector<std::string>{FormatMessageId(f.fake.ui, msg::kLaunchFailed, "Tools\\100%.exe")});
  EXPECT_EQ(f.fake.ui.Boxes()[0].title, f.fake.ui.LoadMessage(msg::kBoxTitle));
}

}  // namespace
