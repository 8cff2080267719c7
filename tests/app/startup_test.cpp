// The start-up sequence: platform test, single instance, the preparation steps
// in order, the main dialog, and what follows it (closing, launch, refresh).
#include "app/startup.h"

#include <gtest/gtest.h>

#include <functional>

#include "fakes/fake_platform.h"
#include "fakes/package_builder.h"
#include "fakes/test_text.h"
#include "platform/win32_codes.h"

namespace {

// The built package is put at this path, and Run hands the same path to RunInstaller as the
// installer's module.
constexpr char kExePath[] = "C:\\Setup\\setup.exe";

// The Win32 start-up services as a script and a record.
class FakeStartupServices : public StartupServices {
 public:
  // Returned by every CreateInstanceMutex call; AlreadyExists or Failed plays a second instance.
  MutexResult mutexAnswer = MutexResult::Acquired;
  int dialogResult = win32::kIdOk;
  // Called inside RunMainDialog before dialogResult is returned, so a test can look at the engine
  // and the disk while the dialog is up.
  std::function<void(InstallerEngine&)> onDialog;
  std::function<void()> onRefresh;

  // Each override appends here, so a test compares the whole order; a start-up that stops early
  // leaves only the mutex entry.
  std::vector<std::string> events;  // "mutex <name>", "dialog", "refresh" in order

  MutexResult CreateInstanceMutex(const std::string& name) override {
    events.push_back("mutex " + name);
    return mutexAnswer;
  }
  int RunMainDialog(InstallerEngine& engine) override {
    events.push_back("dialog");
    if (onDialog) onDialog(engine);
    return dialogResult;
  }
  void RefreshDesktop() override {
    events.push_back("refresh");
    if (onRefresh) onRefresh();
  }
};

// A system that runs a probe when a program is started, to see the state of
// the disk at that moment.
class ProbingSystem : public FakeSystem {
 public:
  std::function<void()> onStart;
  bool StartProcess(const std::string& module, const std::string& commandLine,
                    const std::string& currentDirectory) override {
    // The probe runs before the base class sees the start, so it finds the disk as the started
    // program would.
    if (onStart) onStart();
    return FakeSystem::StartProcess(module, commandLine, currentDirectory);
  }
};

// Every test starts from one package that names no installed game, so the folder prompt chooses
// C:\Game, and from 1 GiB of free space; each test changes only what its case needs.
class StartupTest : public ::testing::Test {
 protected:
  // platform takes the fake's parts but system in place of fake.system, so every system call,
  // StartProcess above all, reaches the probing system; fake and system are declared before
  // platform, so both exist when it is built.
  StartupTest() : platform{fake.codePage, fake.files, fake.registry, fake.shell, system, fake.ui} {
    // A package for no installed application: the user picks C:\Game.
    const std::vector<uint8_t> exe = PackageBuilder()
                                         .Title(Cp932("更新"))
                                         .LaunchProgram("tools\\notes.exe", " /first")
                                         .File("readme.txt", "hello")
                                         .Build();
    fake.files.PutFile(kExePath, std::string(exe.begin(), exe.end()));
    fake.files.PutFolder("C:\\Game");
    // One queued answer: the first folder prompt returns C:\Game; a test that clears the queue
    // gets a cancelled prompt.
    fake.shell.browseAnswers.push_back("C:\\Game");
    // Far more than the five bytes readme.txt needs, so the space check passes unless a test
    // lowers it.
    system.freeBytesExtended = uint64_t(1) << 30;
  }

  // The second argument is the command line, quoted as a shell passes it.
  int Run() { return RunInstaller(platform, services, kExePath, "\"C:\\Setup\\setup.exe\""); }

  // True when nothing of this process holds the package open.
  bool PackageClosed() { return fake.files.OpenAsOtherProcess(kExePath, OpenMode::CreateExclusive) != nullptr; }

  FakePlatform fake;
  ProbingSystem system;
  Platform platform;
  FakeStartupServices services;
};

TEST_F(StartupTest, OnlyNt4OrLaterAndThe95FamilyPass) {
  // As the case comments show, the first field gives the family: 2 for NT, 1 for the 95 family, 0
  // for Win32s; of NT only 4.0 and later pass.
  struct Case {
    std::optional<OsVersion> version;
    bool supported;
  } cases[] = {
      {OsVersion{2, 3, 51, 1057}, false},  // NT 3.51
      {OsVersion{2, 4, 0, 1381}, true},    // NT 4.0
      {OsVersion{2, 10, 0, 19045}, true},
      {OsVersion{1, 4, 0, 950}, true},    // Windows 95, first release
      {OsVersion{1, 4, 90, 3000}, true},  // Me
      {OsVersion{0, 3, 10, 0}, false},    // Win32s
      {std::nullopt, false},              // the version cannot be read
  };
  for (const Case& c : cases) {
    system.version = c.version;
    // The streamed major version names a failing case; an unreadable version prints 0.
    EXPECT_EQ(IsSupportedPlatform(system), c.supported) << (c.version ? c.version->majorVersion : 0);
  }
}

TEST_F(StartupTest, UnsupportedPlatformShowsMessage129AndStops) {
  system.version = OsVersion{2, 3, 51, 1057};
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(fake.ui.Texts(),
            std::vector<std::string>{Cp932("Windows95/98/MeおよびWindowsNT4.0以降にのみ対応しています。")});
  EXPECT_EQ(fake.ui.Boxes()[0].type, win32::kMbOk);
  // No service event and no open prove the platform test comes before the mutex and before the
  // package is read.
  EXPECT_TRUE(services.events.empty());
  EXPECT_EQ(fake.files.CallCount(FsOp::Open), 0u);
}

TEST_F(StartupTest, MutexNameIsGlobalFromWindows2000On) {
  system.windows2000OrLater = true;
  EXPECT_EQ(AcquireSingleInstance(system, services, "TAVO_DECOMPRESS", 1), 0);
  EXPECT_EQ(AcquireSingleInstance(system, services, "TAVO_DECOMPRESS", 0), 0);
  system.windows2000OrLater = false;
  EXPECT_EQ(AcquireSingleInstance(system, services, "TAVO_DECOMPRESS", 1), 0);
  EXPECT_EQ(services.events, (std::vector<std::string>{"mutex Global\\TAVO_DECOMPRESS", "mutex TAVO_DECOMPRESS",
                                                       "mutex TAVO_DECOMPRESS"}));
}

TEST_F(StartupTest, SecondInstanceEndsSilentlyWithoutTouchingThePackage) {
  // A taken mutex and a failed one both return 1, and Run then stops right after the mutex call,
  // with no box and no open of the package.
  for (MutexResult answer : {MutexResult::AlreadyExists, MutexResult::Failed}) {
    services.mutexAnswer = answer;
    services.events.clear();
    EXPECT_EQ(AcquireSingleInstance(system, services, kInstanceMutexName, 1), 1);
    // Cleared again so only Run's own calls are compared.
    services.events.clear();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(services.events, std::vector<std::string>{"mutex Global\\TAVO_DECOMPRESS"});
    EXPECT_TRUE(fake.ui.Boxes().empty());
    EXPECT_EQ(fake.files.CallCount(FsOp::Open), 0u);
  }
}

TEST_F(StartupTest, FailedPackageReadStopsBeforeTargetAndDialog) {
  ASSERT_TRUE(fake.files.DeleteFile(kExePath));
  fake.files.ResetCallCounts();
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(fake.ui.Boxes().size(), 1u);
  EXPECT_NE(fake.ui.Boxes()[0].text.find(kExePath), std::string::npos);  // msg::kOpenFailed names the file
  EXPECT_TRUE(fake.shell.browseCalls.empty());                           // no target configuration
  EXPECT_TRUE(system.extendedQueries.empty());                           // no free-space check
  EXPECT_EQ(services.events, std::vector<std::string>{"mutex Global\\TAVO_DECOMPRESS"});  // no dialog, no refresh
}

TEST_F(StartupTest, AbandonedFolderChoiceStopsBeforeTheSpaceCheck) {
  fake.shell.browseAnswers.clear();                 // cancel ...
  fake.ui.answers = {win32::kIdOk, win32::kIdYes};  // ... and confirm the stop
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(system.extendedQueries.empty());
  // The mutex is the only event: neither the dialog nor the refresh happens.
  EXPECT_EQ(services.events.size(), 1u);
}

TEST_F(StartupTest, TooLittleSpaceStopsBeforeTheDialog) {
  system.freeBytesExtended = 5;  // "hello" needs 5 bytes: strictly less is required
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(fake.ui.Texts().back(), Cp932("インストール先のディスクの空き容量が足りません。"));
  // Only the mutex event: the failed space check ends the start-up before the dialog and the
  // refresh.
  EXPECT_EQ(services.events.size(), 1u);
}

TEST_F(StartupTest, SuccessfulInstallLaunchesAfterClosingThePackageThenRefreshes) {
  bool packageOpenDuringDialog = false;
  services.onDialog = [&](InstallerEngine& engine) {
    // Recorded during the dialog: the engine still holds the package, so another process cannot
    // open it exclusively.
    packageOpenDuringDialog = engine.packageFile != nullptr && !PackageClosed();
    EXPECT_EQ(engine.installDir, "C:\\Game\\");
  };
  bool closedAtLaunch = false;
  // Records, at the moment of launch, whether the package is already closed.
  system.onStart = [&] { closedAtLaunch = PackageClosed(); };

  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(packageOpenDuringDialog);
  ASSERT_EQ(system.startedProcesses.size(), 1u);
  EXPECT_TRUE(closedAtLaunch);
  EXPECT_EQ(system.startedProcesses[0].module, "C:\\Game\\tools\\notes.exe");
  // The command line is the launch program's relative path followed by the package's argument text
  // as given.
  EXPECT_EQ(system.startedProcesses[0].commandLine, "tools\\notes.exe /first");
  EXPECT_EQ(services.events, (std::vector<std::string>{"mutex Global\\TAVO_DECOMPRESS", "dialog", "refresh"}));
}

TEST_F(StartupTest, CancelledDialogStillRefreshesButLaunchesNothing) {
  services.dialogResult = win32::kIdCancel;
  bool closedAtRefresh = false;
  // The refresh after a cancel must also find the package closed.
  services.onRefresh = [&] { closedAtRefresh = PackageClosed(); };
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(system.startedProcesses.empty());
  EXPECT_TRUE(closedAtRefresh);
  EXPECT_EQ(services.events, (std::vector<std::string>{"mutex Global\\TAVO_DECOMPRESS", "dialog", "refresh"}));
}

}  // namespace
