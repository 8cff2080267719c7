// The install run as one transaction: a failure at any single file-system
// operation leaves the target and the desktop exactly as before, with the
// run's messages; replaced files come back byte for byte with their
// attributes; a marked copy is never taken for anything but what it is (a
// killed run's copies are the start-up's business: tests/app/recovery_test).
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "platform/win32_codes.h"
#include "unpack/install_fixture.h"
#include "unpack/install_run.h"

namespace {

constexpr uint32_t kInjectedError = 31;  // ERROR_GEN_FAILURE: a device that stopped working
const std::string kBig(20000, 'q');

// New files in new folders, a replaced read-only file, a kept file, a
// replaced shortcut, a deleted shortcut and an existing list whose records
// are taken over.
struct FullScenario : InstallFixture {
  FullScenario() {
    fake.files.PutFile("C:\\Game\\Readme.txt", "old readme", win32::kAttributeReadOnly);
    fake.files.PutFile("C:\\Game\\Save.dat", "player data");
    fake.files.PutFile("C:\\Game\\vudoda.dat", "C:\\Game\\Main.exe\r\nADDDIR C:\\Game\\Old\\\r\n",
                       win32::kAttributeReadOnly);
    fake.files.PutFile("C:\\Desktop\\Tool.lnk", FakeShell::ShortcutBytes("C:\\Elsewhere\\t.exe", "C:\\Elsewhere\\"));
    fake.files.PutFile("C:\\Desktop\\Old.lnk", "obsolete", win32::kAttributeReadOnly);
    Load(std::move(PackageBuilder()
                       .Action("A_UPDATEZB_INFO", "")
                       .Action("A_SCUT_DEL", "Old")
                       .Entry("Data\\New\\a.bin")
                       .Chunk(uint32_t(kBig.size()), Packed(kBig))
                       .Chunk(5, ToBytes("tail!"))
                       .File("Readme.txt", "new readme")
                       .Entry("Save.dat")
                       .File("Tools\\t.exe", "tool", 2)
                       .Shortcut("Tool")));
    fake.files.CountEveryFile();  // the run's journal fails too
  }
};

const std::set<std::string> kFailureMessages = {"145", "146", "147", "148"};

// The messages of a failed run must be one of the run's failure patterns.
bool IsFailurePattern(InstallFixture& f, const std::vector<std::string>& texts) {
  std::set<std::string> last;
  for (const char* name : {"Data\\New\\a.bin", "Readme.txt", "Save.dat", "Tools\\t.exe"}) {
    last.insert(f.Text(msg::kUnpackFailed, name));
    last.insert(f.Text(msg::kCreateFailed, name));
  }
  last.insert(f.Text(msg::kListCreateFailed));
  last.insert(f.Text(msg::kListOpenFailed));
  if (texts.empty() || texts.size() > 2 || !last.count(texts.back())) return false;
  if (texts.size() == 1) return texts[0].find(f.Text(msg::kUnpackFailed, "").substr(0, 1)) == 0;
  // A failed find-first looks like a missing folder; the create then fails
  // with its own error.
  const std::string& first = texts[0];
  return first.rfind("system error ", 0) == 0 || first == f.Text(msg::kWriteStoredFailed) ||
         first == f.Text(msg::kWriteDecodedFailed);
}

TEST(InstallTransaction, EverySingleFailingOperationLeavesTheTargetAsBefore) {
  FullScenario reference;
  const FsSnapshot before = reference.fake.files.Snapshot();
  ASSERT_EQ(RunInstall(reference.engine), 1);
  ASSERT_TRUE(reference.fake.ui.Boxes().empty());
  const FsSnapshot success = reference.fake.files.Snapshot();
  EXPECT_EQ(success.at("C:\\Game\\Data\\New\\a.bin").bytes, kBig + "tail!");
  EXPECT_FALSE(success.count("C:\\Desktop\\Old.lnk"));

  // Failures the run rides over by design; each only means "not done", never
  // a damaged target: an obsolete shortcut that stays, a shortcut not made,
  // records not taken over, a kept copy that could not be deleted at the end.
  const std::set<std::string> mayDifferOnSuccess = {"C:\\Desktop\\Old.lnk",
                                                    "C:\\Desktop\\Tool.lnk",
                                                    "C:\\Desktop\\Old.lnk.~install-interrupted",
                                                    "C:\\Desktop\\Tool.lnk.~install-interrupted",
                                                    "C:\\Game\\Readme.txt.~install-interrupted",
                                                    "C:\\Game\\vudoda.dat"};

  int runs = 0, failed = 0;
  std::map<std::string, int> toleratedByOperation;
  for (int op = 0; op < kFsOpCount; ++op) {
    const FsOp operation = static_cast<FsOp>(op);
    for (uint32_t nth = 1; nth <= reference.fake.files.CallCount(operation); ++nth) {
      SCOPED_TRACE(std::string(FsOpName(operation)) + " #" + std::to_string(nth));
      FullScenario f;
      f.fake.files.FailCall(operation, nth, kInjectedError);
      ++runs;
      const int result = RunInstall(f.engine);
      const FsSnapshot after = f.fake.files.Snapshot();
      const std::vector<std::string> texts = f.fake.ui.Texts();
      if (result == 0) {
        ++failed;
        EXPECT_TRUE(after == before) << DescribeDifferences(before, after);
        const bool seekToData = operation == FsOp::Seek && nth == 1;
        if (seekToData)
          EXPECT_TRUE(texts.empty());
        else
          EXPECT_TRUE(IsFailurePattern(f, texts)) << texts.size() << " messages";
        continue;
      }
      EXPECT_TRUE(texts.empty());
      if (after == success) continue;
      // Whatever was passed over, the list still names every file the run wrote.
      const std::string& list = after.at("C:\\Game\\vudoda.dat").bytes;
      for (const char* written :
           {"C:\\Game\\Data\\New\\a.bin\r\n", "C:\\Game\\Readme.txt\r\n", "C:\\Game\\Tools\\t.exe\r\n"})
        EXPECT_NE(list.find(written), std::string::npos) << written;
      ++toleratedByOperation[FsOpName(operation)];
      for (const auto& [path, entry] : success) {
        if (!mayDifferOnSuccess.count(path)) {
          EXPECT_TRUE(after.count(path) && after.at(path) == entry) << path;
        }
      }
      for (const auto& [path, entry] : after) {
        if (!success.count(path)) {
          EXPECT_TRUE(mayDifferOnSuccess.count(path)) << path;
        }
      }
    }
  }
  EXPECT_GT(failed, runs / 2);
  std::string tolerated;
  for (const auto& [name, count] : toleratedByOperation) tolerated += " " + name + ":" + std::to_string(count);
  std::printf("%d single failures injected, %d failed the run, tolerated:%s\n", runs, failed, tolerated.c_str());
}

TEST(InstallTransaction, ReplacedFileThatCannotBeRenamedIsCopiedAndRestored) {
  for (const bool runFails : {false, true}) {
    SCOPED_TRACE(runFails ? "run fails" : "run succeeds");
    InstallFixture f;
    f.fake.files.PutFile("C:\\Game\\Readme.txt", "old readme", win32::kAttributeReadOnly | win32::kAttributeHidden);
    f.Load(std::move(PackageBuilder().File("Readme.txt", "new").File("b.txt", "b")));
    f.fake.files.FailCall(FsOp::Move, 1, win32::kErrorAccessDenied);  // the rename
    if (runFails) f.fake.files.PutFolder("C:\\Game\\b.txt");
    const FsSnapshot before = f.fake.files.Snapshot();
    EXPECT_EQ(RunInstall(f.engine), runFails ? 0 : 1);
    if (runFails) {
      EXPECT_TRUE(f.fake.files.Snapshot() == before) << DescribeDifferences(before, f.fake.files.Snapshot());
    } else {
      EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Readme.txt"), "new");
      EXPECT_FALSE(f.fake.files.FileExists("C:\\Game\\Readme.txt.~install-interrupted"));
    }
  }
}

TEST(InstallTransaction, ReplacedFileKeepsTheLetterCaseOfItsName) {
  for (const bool runFails : {false, true}) {
    SCOPED_TRACE(runFails ? "run fails" : "run succeeds");
    InstallFixture f;
    f.fake.files.PutFile("C:\\Game\\README.TXT", "old");
    f.Load(std::move(PackageBuilder().File("Readme.txt", "new").File("b.txt", "b")));
    if (runFails) f.fake.files.PutFolder("C:\\Game\\b.txt");
    const FsSnapshot before = f.fake.files.Snapshot();
    EXPECT_EQ(RunInstall(f.engine), runFails ? 0 : 1);
    if (runFails) {
      EXPECT_TRUE(f.fake.files.Snapshot() == before) << DescribeDifferences(before, f.fake.files.Snapshot());
    }
    EXPECT_EQ(f.fake.files.StoredName("C:\\Game\\readme.txt"), "README.TXT");
  }
}

TEST(InstallTransaction, AnEarlierCopyUnderTheMarkedNameIsNeverOverwritten) {
  InstallFixture f;
  f.fake.files.PutFile("C:\\Game\\Readme.txt", "current");
  f.fake.files.PutFile("C:\\Game\\Readme.txt.~install-interrupted", "precious original");
  f.Load(std::move(PackageBuilder().File("Readme.txt", "new")));
  f.fake.files.FailCall(FsOp::Move, 1, win32::kErrorAccessDenied);  // the restore of the leftover fails
  const FsSnapshot before = f.fake.files.Snapshot();
  EXPECT_EQ(RunInstall(f.engine), 0);
  EXPECT_EQ(f.fake.ui.Texts(), (std::vector<std::string>{f.SystemText(win32::kErrorAlreadyExists),
                                                         f.Text(msg::kCreateFailed, "Readme.txt")}));
  EXPECT_TRUE(f.fake.files.Snapshot() == before) << DescribeDifferences(before, f.fake.files.Snapshot());
}

}  // namespace

// Another program may hold a kept copy open for a moment when the run ends;
// the copy is deleted once it lets go, never left for a later run to restore.
TEST(InstallTransaction, KeptCopyHeldOpenAtTheEndIsDeletedOnceReleased) {
  InstallFixture f;
  f.fake.files.PutFile("C:\\Game\\Readme.txt", "old readme");
  f.Load(std::move(PackageBuilder().File("Readme.txt", "new")));
  f.fake.files.FailCall(FsOp::Delete, 1, win32::kErrorSharingViolation);
  EXPECT_EQ(RunInstall(f.engine), 1);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Readme.txt"), "new");
  EXPECT_FALSE(f.fake.files.FileExists("C:\\Game\\Readme.txt.~install-interrupted"));
  EXPECT_EQ(f.fake.system.sleeps.back(), 100u);
}
