// Folder creation before a file is written: which levels are made and
// recorded (full paths, double-byte aware), what a failure shows, and that a
// failed run takes its new folders away again.
#include "unpack/output_file_preparation.h"

#include <gtest/gtest.h>

#include "engine/installed_items_removal.h"
#include "fakes/test_text.h"
#include "platform/win32_codes.h"
#include "unpack/install_fixture.h"
#include "unpack/install_run.h"

namespace {

FileEntry Named(const std::string& name) {
  FileEntry entry;
  entry.name = name;
  entry.size = 1;
  return entry;
}

TEST(OutputFilePreparation, CreatesAndRecordsEveryMissingLevel) {
  const std::string table = Cp932("表");  // its trail byte is 0x5C
  struct Case {
    std::string installDir, name;
    std::vector<std::string> items;  // installedItems afterwards
    uint32_t created;                // folders made
  } cases[] = {
      {"C:\\Game\\", "f.bin", {"C:\\Game\\"}, 0},
      {"C:\\Game\\", "Data\\Sub\\f.bin", {"C:\\Game\\Data\\Sub\\", "C:\\Game\\Data\\"}, 2},
      {"C:\\Game\\", table + "\\f.bin", {"C:\\Game\\" + table + "\\"}, 1},
      {"C:\\Game\\", "Data\\" + table + "\\f.bin", {"C:\\Game\\Data\\" + table + "\\", "C:\\Game\\Data\\"}, 2},
      {"C:\\New\\Game\\", "f.bin", {"C:\\New\\Game\\", "C:\\New\\"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFixture f;
    f.engine.installDir = c.installDir;
    const FileEntry entry = Named(c.name);
    ASSERT_EQ(Succeeded(PrepareOutputFile(f.engine, entry)), 1);
    EXPECT_EQ(Paths(f.engine.installedItems), c.items);
    EXPECT_TRUE(f.fake.files.FileExists(c.installDir + c.name));
    EXPECT_EQ(f.engine.outputPath, c.installDir + c.name);
    ASSERT_NE(f.engine.outputFile, nullptr);
    // A trail byte 0x5C never cuts a level: no stray folder is made.
    EXPECT_EQ(f.fake.files.CallCount(FsOp::CreateDir), c.created);
  }
}

TEST(OutputFilePreparation, NetworkFolderNeverTriesToCreateServerOrShare) {
  InstallFixture f;
  f.engine.installDir = "\\\\server\\share\\Game\\";
  EXPECT_EQ(Succeeded(PrepareOutputFile(f.engine, Named("f.bin"))), 0);
  EXPECT_EQ(f.fake.files.CallCount(FsOp::CreateDir), 1u);  // the Game level only
}

TEST(OutputFilePreparation, FailuresCarryTheSystemErrorAndShowNothing) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&)> arrange;
    uint32_t error;
  } cases[] = {
      {"a level is a file", [](InstallFixture& f) { f.fake.files.PutFile("C:\\Game\\Data", ""); },
       win32::kErrorAlreadyExists},
      {"no access to the folder", [](InstallFixture& f) { f.fake.files.FailCall(FsOp::CreateDir, 2, 5); },
       win32::kErrorAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFixture f;
    f.engine.installDir = "C:\\Game\\";
    c.arrange(f);
    const StepFault fault = PrepareOutputFile(f.engine, Named("Data\\Sub\\f.bin"));
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->what, FaultKind::CreateFailed);
    EXPECT_EQ(fault->subject, "Data\\Sub\\f.bin");
    EXPECT_EQ(fault->systemError, c.error);  // its text goes before msg::kCreateFailed
    EXPECT_TRUE(f.fake.ui.Texts().empty());
    EXPECT_EQ(f.engine.outputFile, nullptr);
  }
}

TEST(OutputFilePreparation, FileHeldByAnotherProcessStaysUntouched) {
  InstallFixture f;
  f.engine.installDir = "C:\\Game\\";
  f.fake.files.PutFile("C:\\Game\\f.bin", "in use", win32::kAttributeReadOnly);
  const FsSnapshot before = f.fake.files.Snapshot();
  auto held = f.fake.files.OpenAsOtherProcess("C:\\Game\\f.bin", OpenMode::ReadShareAll);
  const StepFault fault = PrepareOutputFile(f.engine, Named("f.bin"));
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->systemError, win32::kErrorSharingViolation);
  // Renaming failed, a copy was kept, the open failed: the copy and the
  // cleared read-only bit are taken back at once.
  EXPECT_TRUE(f.fake.files.Snapshot() == before) << DescribeDifferences(before, f.fake.files.Snapshot());
  EXPECT_TRUE(f.engine.journal.Records().empty());
}

TEST(OutputFilePreparation, FailedRunRemovesTheFoldersItCreated) {
  InstallFixture f;
  f.Load(std::move(PackageBuilder().File("New\\Deep\\a.txt", "a").File("b.txt", "b")));
  f.fake.files.PutFile("C:\\Game\\b.txt", "old b");
  auto held = f.fake.files.OpenAsOtherProcess("C:\\Game\\b.txt", OpenMode::ReadShareAll);
  const FsSnapshot before = f.fake.files.Snapshot();
  EXPECT_EQ(RunInstall(f.engine), 0);
  EXPECT_TRUE(f.fake.files.Snapshot() == before) << DescribeDifferences(before, f.fake.files.Snapshot());
  // The records stay; only the disk is put back.
  EXPECT_TRUE(f.engine.installedItems.Contains("C:\\Game\\New\\Deep\\"));
}

TEST(OutputFilePreparation, RemovalNeverTouchesKeptFilesOrTakenOverRecords) {
  InstallFixture f;
  f.engine.installDir = "C:\\Game\\";
  f.fake.files.PutFile("C:\\Game\\Save.dat", "player");
  f.fake.files.PutFile("C:\\Game\\Main.exe", "game");
  f.engine.installedItems.Add("C:\\Game\\Save.dat", ItemOrigin::KeptFile);
  f.engine.installedItems.Add("C:\\Game\\Main.exe", ItemOrigin::TakenOver);
  f.engine.installedItems.Add("C:\\Game\\", ItemOrigin::TakenOver);
  f.engine.journal.Begin();
  ASSERT_EQ(Succeeded(PrepareOutputFile(f.engine, Named("new.bin"))), 1);
  RemoveInstalledItems(f.engine);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Save.dat"), "player");
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Main.exe"), "game");
  EXPECT_FALSE(f.fake.files.FileExists("C:\\Game\\new.bin"));
  EXPECT_EQ(f.engine.outputFile, nullptr);
}

TEST(OutputFilePreparation, EachFolderIsAskedForOncePerRun) {
  InstallFixture f;
  f.engine.installDir = "C:\\Game\\";
  for (const char* name : {"Data\\Sub\\a.bin", "Data\\Sub\\b.bin", "Data\\c.bin", "Data\\Sub\\Deeper\\d.bin"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Succeeded(PrepareOutputFile(f.engine, Named(name))), 1);
    EXPECT_TRUE(f.fake.files.FileExists(std::string("C:\\Game\\") + name));
  }
  // C:\Game\, Data\, Sub\ and Deeper\: once each, however many files they hold.
  EXPECT_EQ(f.fake.files.CallCount(FsOp::FindFirst), 4u);
  EXPECT_EQ(f.fake.files.CallCount(FsOp::CreateDir), 3u);
  // Created folders are still recorded once each, for the list and the rollback.
  EXPECT_EQ(Paths(f.engine.installedItems),
            (std::vector<std::string>{"C:\\Game\\Data\\Sub\\", "C:\\Game\\Data\\", "C:\\Game\\Data\\Sub\\Deeper\\"}));
}

}  // namespace
