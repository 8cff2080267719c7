// The uninstall-information list: the worked example and the edge cases of
// reading and writing it as one table, both list forms, the header actions,
// and the failures of the rewrite (messages in order, the old list intact).
#include "uninstall/uninstall_list.h"
#include "unpack/install_run.h"

#include <gtest/gtest.h>

#include "fakes/test_text.h"
#include "platform/win32_codes.h"
#include "uninstall/uninstall_list_text.h"
#include "unpack/install_fixture.h"

namespace {

// Drive D with folder D:\App serves as the install folder; the plain list path is set and the
// journal begun before each test.
struct ListFixture : InstallFixture {
  ListFixture() {
    fake.files.AddDrive('D');
    fake.files.PutFolder("D:\\App");
    engine.installDir = "D:\\App\\";
    engine.uninstallInfoPath = "D:\\App\\vudoda.dat";
    engine.journal.Begin();
  }
  void Record(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) engine.installedItems.Add(path, ItemOrigin::WrittenFile);
  }
  std::string List() { return fake.files.ReadFile(engine.uninstallInfoPath).value_or("<none>"); }
};

TEST(UninstallList, RewriteMergesAndWritesFilesThenFoldersWithTheirAncestors) {
  const std::string table = Cp932("表");  // trail byte 0x5C
  // Other cases: LF or CR line ends and blank lines are read, and every written record ends with
  // CRLF; a repeated file record is kept once; blanks around an ADDDIR record are trimmed, but a
  // file record keeps its own; an old list longer than the new content is cut to it.
  struct Case {
    const char* name;
    std::optional<std::string> existing;
    std::vector<std::string> recorded;
    // In the add-files form folder records are bare paths without ADDDIR, and the list file is
    // addfiles.dat.
    bool addFiles;
    std::string expected;
  } cases[] = {
      {"worked example",
       "D:\\App\\Main.exe\r\nADDDIR D:\\App\\Data\\\r\n",
       {"D:\\App\\Data\\New\\", "D:\\App\\Data\\New\\map.bin"},
       false,
       "D:\\App\\Data\\New\\map.bin\r\nD:\\App\\Main.exe\r\nADDDIR D:\\App\\Data\\New\\\r\n"
       "ADDDIR D:\\App\\Data\\\r\nADDDIR D:\\App\\Data\\\r\n"},
      {"no list yet", std::nullopt, {"D:\\App\\", "D:\\App\\a.txt"}, false, "D:\\App\\a.txt\r\nADDDIR D:\\App\\\r\n"},
      {"empty list", "", {"D:\\App\\a.txt"}, false, "D:\\App\\a.txt\r\n"},
      {"LF and CR ends, blank lines, a duplicate",
       "D:\\App\\x\n\nD:\\App\\y\rD:\\App\\x\n\r\n",
       {},
       false,
       "D:\\App\\x\r\nD:\\App\\y\r\n"},
      {"blanks around ADDDIR go", "   ADDDIR D:\\App\\Old\\  ", {}, false, "ADDDIR D:\\App\\Old\\\r\n"},
      {"a file record keeps its blank", "D:\\App\\x.dat \r\n", {}, false, "D:\\App\\x.dat \r\n"},
      {"a longer old list is cut to the new content",
       std::string(500, 'z') + "\r\n",
       {},
       false,
       std::string(500, 'z') + "\r\n"},
      {"shared ancestors are written for every child",
       std::nullopt,
       {"D:\\App\\a\\b\\", "D:\\App\\a\\"},
       false,
       "ADDDIR D:\\App\\a\\b\\\r\nADDDIR D:\\App\\a\\\r\nADDDIR D:\\App\\a\\\r\n"},
      {"a folder outside the install folder has no ancestors",
       "ADDDIR E:\\Other\\x\\\r\n",
       {},
       false,
       "ADDDIR E:\\Other\\x\\\r\n"},
      {"a folder whose name ends in 0x5C",
       std::nullopt,
       {"D:\\App\\" + table + "\\Sub\\"},
       false,
       "ADDDIR D:\\App\\" + table + "\\Sub\\\r\nADDDIR D:\\App\\" + table + "\\\r\n"},
      {"add-files list: bare folder paths",
       "D:\\App\\Data\\\r\n",
       {"D:\\App\\Data\\New\\", "D:\\App\\n.bin"},
       true,
       "D:\\App\\n.bin\r\nD:\\App\\Data\\New\\\r\nD:\\App\\Data\\\r\nD:\\App\\Data\\\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.engine.useAddFilesList = c.addFiles;
    if (c.addFiles) f.engine.uninstallInfoPath = "D:\\App\\addfiles.dat";
    if (c.existing) f.fake.files.PutFile(f.engine.uninstallInfoPath, *c.existing);
    f.Record(c.recorded);
    ASSERT_EQ(Succeeded(RewriteUninstallInfo(f.engine)), 1);
    EXPECT_EQ(f.List(), c.expected);
    EXPECT_TRUE(f.fake.ui.Boxes().empty());
    // The recorded files are only records, so the list should be the one file in D:\App; a second
    // file would be a leftover new list.
    EXPECT_EQ(f.fake.files.List("D:\\App\\").size(), 1u);  // no new-list file left
  }
}

// These paths are not completed here: the rewrite succeeds and writes nothing, even for D:\App\,
// which CompleteUninstallInfoPath would turn into vudoda.dat.
TEST(UninstallList, NothingIsWrittenWithoutAListPath) {
  for (const char* path : {"", "D:\\App\\setup.EXE", "D:\\App\\", "D:\\App/"}) {
    SCOPED_TRACE(path);
    ListFixture f;
    f.engine.uninstallInfoPath = path;
    f.Record({"D:\\App\\a.txt"});
    EXPECT_EQ(Succeeded(RewriteUninstallInfo(f.engine)), 1);
    EXPECT_TRUE(f.fake.files.List("D:\\App\\").empty());
  }
}

// A read-only hidden list is still rewritten, and the new list ends up with the same two
// attributes.
TEST(UninstallList, ReadOnlyListIsRewrittenAndStaysReadOnly) {
  ListFixture f;
  const uint32_t attributes = win32::kAttributeReadOnly | win32::kAttributeHidden;
  f.fake.files.PutFile("D:\\App\\vudoda.dat", "D:\\App\\Main.exe\r\n", attributes);
  f.Record({"D:\\App\\a.txt"});
  ASSERT_EQ(Succeeded(RewriteUninstallInfo(f.engine)), 1);
  EXPECT_EQ(f.List(), "D:\\App\\a.txt\r\nD:\\App\\Main.exe\r\n");
  EXPECT_EQ(f.fake.files.Attributes("D:\\App\\vudoda.dat"), attributes);
}

// The rewrite's failures: the system's text, the run's removal (done when the
// installer's message comes), the message, and the old list untouched.
TEST(UninstallList, FailedRewriteLeavesTheOldListAndRemovesTheRunsFiles) {
  // arrange sets one failure; error is the system code whose text must show first, and message the
  // installer's message after it: a missing folder or a failed create gives kListCreateFailed,
  // every later step kListOpenFailed.
  struct Case {
    const char* name;
    std::function<void(ListFixture&)> arrange;
    uint32_t error;
    msg::Id message;
  } cases[] = {
      {"the list's folder is missing", [](ListFixture& f) { f.engine.uninstallInfoPath = "D:\\None\\vudoda.dat"; },
       win32::kErrorPathNotFound, msg::kListCreateFailed},
      {"the new list cannot be created", [](ListFixture& f) { f.fake.files.FailCall(FsOp::Open, 2, 5); },
       win32::kErrorAccessDenied, msg::kListCreateFailed},
      {"the list cannot be opened", [](ListFixture& f) { f.fake.files.FailCall(FsOp::Open, 1, 32); },
       win32::kErrorSharingViolation, msg::kListOpenFailed},
      {"reading the list fails", [](ListFixture& f) { f.fake.files.FailCall(FsOp::Read, 1, 30); },
       win32::kErrorReadFault, msg::kListOpenFailed},
      {"writing the new list fails: disk full", [](ListFixture& f) { f.fake.files.SetCapacity('D', 40); },
       win32::kErrorDiskFull, msg::kListOpenFailed},
      {"the new list cannot take the old one's attributes",
       [](ListFixture& f) { f.fake.files.FailCall(FsOp::SetAttributes, 1, 5); }, win32::kErrorAccessDenied,
       msg::kListOpenFailed},
      {"the read-only bit cannot be cleared", [](ListFixture& f) { f.fake.files.FailCall(FsOp::SetAttributes, 2, 5); },
       win32::kErrorAccessDenied, msg::kListOpenFailed},
      {"the new list cannot be put in place", [](ListFixture& f) { f.fake.files.FailCall(FsOp::Move, 1, 32); },
       win32::kErrorSharingViolation, msg::kListOpenFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListFixture f;
    f.fake.files.PutFile("D:\\App\\vudoda.dat", "D:\\App\\Main.exe\r\n", win32::kAttributeReadOnly);
    // A file this run wrote, which the failure must take away again.
    std::unique_ptr<File> written = f.fake.files.Open("D:\\App\\new.txt", OpenMode::CreateExclusive);
    written.reset();
    // new.txt is noted in the journal and recorded, so the failure must delete it; the snapshot
    // taken before leaves it out for that reason.
    ASSERT_EQ(f.engine.journal.NoteCreatedFile("D:\\App\\new.txt"), 0u);
    f.Record({"D:\\App\\new.txt"});
    FsSnapshot before = f.fake.files.Snapshot();
    before.erase("D:\\App\\new.txt");
    c.arrange(f);
    // Counts are reset after the setup's own open, so FailCall's number counts the rewrite's
    // calls: per the case names, Open 1 is the old list, Open 2 the new one, SetAttributes 1
    // copies the old attributes and SetAttributes 2 clears the read-only bit.
    f.fake.files.ResetCallCounts();
    // Checked when the installer's message shows: new.txt must already be gone by then, so the
    // run's removal comes before that message.
    f.fake.ui.onMessageBox = [&](const ShownBox& box) {
      if (box.text == f.Text(c.message)) {
        EXPECT_FALSE(f.fake.files.FileExists("D:\\App\\new.txt"));
      }
    };
    // The fault is handed to FailRun, and only after that are both messages checked in order and
    // the file system compared with the snapshot.
    const StepFault fault = RewriteUninstallInfo(f.engine);
    ASSERT_TRUE(fault);
    FailRun(f.engine, *fault);
    EXPECT_EQ(f.fake.ui.Texts(), (std::vector<std::string>{f.SystemText(c.error), f.Text(c.message)}));
    EXPECT_TRUE(f.fake.files.Snapshot() == before) << DescribeDifferences(before, f.fake.files.Snapshot());
  }
}

// A_SCUT_DEL removes the desktop link named by its argument, even a read-only one in a subfolder,
// records nothing and shows no message for a missing link; the lowercase keyword is ignored.
// RollBack restores content and read-only bit, and after a second apply Commit leaves the
// subfolder empty, so no kept copy remains.
TEST(UninstallList, DeleteShortcutActionKeepsTheShortcutAsideUntilTheRunCommits) {
  ListFixture f;
  f.engine.header.actions = {{"A_SCUT_DEL", "Old/Game"}, {"a_scut_del", "Other"}, {"A_SCUT_DEL", "Missing"}};
  f.fake.files.PutFile("C:\\Desktop\\Old\\Game.lnk", "old", win32::kAttributeReadOnly);
  f.fake.files.PutFile("C:\\Desktop\\Other.lnk", "other");
  ApplyHeaderActions(f.engine);
  EXPECT_FALSE(f.fake.files.FileExists("C:\\Desktop\\Old\\Game.lnk"));
  EXPECT_TRUE(f.fake.files.FileExists("C:\\Desktop\\Other.lnk"));  // keywords are case-sensitive
  EXPECT_TRUE(f.engine.installedItems.Items().empty());
  f.engine.journal.RollBack();
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Desktop\\Old\\Game.lnk"), "old");
  EXPECT_EQ(f.fake.files.Attributes("C:\\Desktop\\Old\\Game.lnk"), win32::kAttributeReadOnly);
  ApplyHeaderActions(f.engine);
  f.engine.journal.Commit();
  EXPECT_TRUE(f.fake.files.List("C:\\Desktop\\Old\\").empty());
  EXPECT_TRUE(f.fake.ui.Boxes().empty());
}

// A_UPDATEZB_INFO ignores its argument and reads vudoda.dat in the install folder: ADDDIR needs no
// blank, blanks around a file path go, bytes after the NUL give no record, and the already
// recorded Main.exe is not added twice. The folder is added as TakenOver, the list file itself is
// added, and the current directory becomes the install folder without its last backslash.
TEST(UninstallList, TakeOverActionReadsTheInstallFolderList) {
  ListFixture f;
  f.engine.header.actions = {{"A_UPDATEZB_INFO", "ignored"}};
  f.fake.files.PutFile("D:\\App\\vudoda.dat", std::string("ADDDIRD:\\App\\Old\\\n  D:\\App\\Main.exe \r\n\0junk", 42));
  f.engine.installedItems.Add("D:\\App\\Main.exe", ItemOrigin::WrittenFile);
  ApplyHeaderActions(f.engine);
  EXPECT_EQ(Paths(f.engine.installedItems),
            (std::vector<std::string>{"D:\\App\\Main.exe", "D:\\App\\Old\\", "D:\\App\\vudoda.dat"}));
  EXPECT_EQ(f.engine.installedItems.Items()[1].origin, ItemOrigin::TakenOver);
  EXPECT_EQ(f.fake.files.GetCurrentDirectory(), "D:\\App");
}

// Without a list file the action adds nothing, not even the list path.
TEST(UninstallList, TakeOverActionWithoutAListDoesNothing) {
  ListFixture f;
  f.engine.header.actions = {{"A_UPDATEZB_INFO", ""}};
  ApplyHeaderActions(f.engine);
  EXPECT_TRUE(f.engine.installedItems.Items().empty());
}

// ParentRecord gives the parent folder as a bare path, or nullopt when that parent is the install
// folder or the record lies outside it (D:\Apple is not under D:\App\); with the last argument
// true it takes a bare record and an install folder without its backslash.
TEST(UninstallListText, ParentRecordsStopAtTheInstallFolder) {
  const CodePage page = CodePage::ForNumber(932);
  EXPECT_EQ(ParentRecord(page, "ADDDIR D:\\App\\a\\b\\", "D:\\App\\", false), "D:\\App\\a\\");
  EXPECT_EQ(ParentRecord(page, "ADDDIR D:\\App\\a\\", "D:\\App\\", false), std::nullopt);
  EXPECT_EQ(ParentRecord(page, "ADDDIR D:\\App\\", "D:\\App\\", false), std::nullopt);
  EXPECT_EQ(ParentRecord(page, "ADDDIR D:\\Apple\\x\\", "D:\\App\\", false), std::nullopt);
  EXPECT_EQ(ParentRecord(page, "D:\\App\\a\\b\\", "D:\\App", true), "D:\\App\\a\\");
}

}  // namespace
