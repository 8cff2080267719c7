// Desktop shortcuts: which desktop, the link path, what is recorded, message
// 139, and that a shortcut the run replaces comes back when the run fails.
#include "uninstall/shortcuts.h"

#include <gtest/gtest.h>

#include "platform/win32_codes.h"
#include "unpack/install_fixture.h"
#include "unpack/install_run.h"

namespace {

// Builds an entry whose flags hold only ENTRY_MAKE_SHORTCUT, so each case below changes one thing
// from a shortcut that would be made.
FileEntry WithShortcut(const std::string& name, const std::string& shortcutName) {
  FileEntry entry;
  entry.name = name;
  entry.shortcutName = shortcutName;
  entry.flags = ENTRY_MAKE_SHORTCUT;
  return entry;
}

// Every shortcut test starts with the install folder set and the journal begun before any call
// under test.
struct ShortcutFixture : InstallFixture {
  ShortcutFixture() {
    engine.installDir = "C:\\Game\\";
    engine.journal.Begin();
  }
};

// Per the case names, Windows 98 gives the user's desktop, while Windows NT and an unknown version
// give all users' desktop; the link then lands there as the shortcut name plus .lnk.
TEST(Shortcuts, DesktopFollowsThePlatform) {
  struct Case {
    const char* name;
    std::optional<OsVersion> version;
    std::string desktop;
  } cases[] = {
      {"Windows 98: the user's desktop", OsVersion{1, 4, 10, 1998}, "C:\\Users\\Desktop"},
      {"Windows NT: all users' desktop", OsVersion{2, 4, 0, 1381}, "C:\\Desktop"},
      {"version unknown: all users' desktop", std::nullopt, "C:\\Desktop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutFixture f;
    f.fake.system.version = c.version;
    EXPECT_EQ(GetDesktopFolder(f.engine.platform), c.desktop);
    MakeShortcutForEntry(f.engine, WithShortcut("a.exe", "Game"), "C:\\Game\\a.exe");
    EXPECT_TRUE(FakeShell::ReadShortcut(f.fake.files, c.desktop + "\\Game.lnk"));
  }
}

// The second shortcut overwrites the first (target b.exe, one file on the desktop), yet the
// installed items hold the link path twice, so records are not merged.
TEST(Shortcuts, SameNameTwiceReplacesTheFirstAndIsRecordedTwice) {
  ShortcutFixture f;
  MakeShortcutForEntry(f.engine, WithShortcut("a.exe", "Game"), "C:\\Game\\a.exe");
  MakeShortcutForEntry(f.engine, WithShortcut("b.exe", "Game"), "C:\\Game\\b.exe");
  EXPECT_EQ(FakeShell::ReadShortcut(f.fake.files, "C:\\Desktop\\Game.lnk")->target, "C:\\Game\\b.exe");
  EXPECT_EQ(Paths(f.engine.installedItems),
            (std::vector<std::string>{"C:\\Desktop\\Game.lnk", "C:\\Desktop\\Game.lnk"}));
  EXPECT_EQ(f.fake.files.List("C:\\Desktop\\").size(), 1u);
}

// Each case leaves no record, no file on the desktop and no message: even a missing subfolder and
// a failed save stay silent.
TEST(Shortcuts, NothingIsMadeOrRecordedWhenNotAskedOrNotSaved) {
  struct Case {
    const char* name;
    FileEntry entry;
    std::string path;
    bool saveFails;
  } cases[] = {
      {"no flag",
       [] {
         // The same entry as WithShortcut gives, but with every flag cleared.
         auto e = WithShortcut("a.exe", "Game");
         e.flags = 0;
         return e;
       }(),
       "C:\\Game\\a.exe", false},
      {"no name", WithShortcut("a.exe", ""), "C:\\Game\\a.exe", false},
      {"no path", WithShortcut("a.exe", "Game"), "", false},
      {"the subfolder is missing", WithShortcut("a.exe", "Tools/Editor"), "C:\\Game\\a.exe", false},
      {"saving fails", WithShortcut("a.exe", "Game"), "C:\\Game\\a.exe", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutFixture f;
    f.fake.shell.saveFails = c.saveFails;
    MakeShortcutForEntry(f.engine, c.entry, c.path);
    EXPECT_TRUE(f.engine.installedItems.Items().empty());
    EXPECT_TRUE(f.fake.files.List("C:\\Desktop\\").empty());
    EXPECT_TRUE(f.fake.ui.Boxes().empty());
  }
}

// Slashes in the shortcut name become backslashes, which puts the link in a desktop subfolder when
// that folder already exists.
TEST(Shortcuts, NameWithSlashesLandsInADesktopSubfolder) {
  ShortcutFixture f;
  f.fake.files.PutFolder("C:\\Desktop\\Tools");
  MakeShortcutForEntry(f.engine, WithShortcut("e.exe", "Tools/Editor"), "C:\\Game\\e.exe");
  EXPECT_EQ(Paths(f.engine.installedItems), std::vector<std::string>{"C:\\Desktop\\Tools\\Editor.lnk"});
  EXPECT_EQ(f.fake.shell.shortcutCalls[0].linkPath, "C:\\Desktop\\Tools\\Editor.lnk");
}

// A working-folder failure shows one message, but the link is still saved, with an empty working
// folder, and recorded once.
TEST(Shortcuts, WorkingFolderFailureIsToldButTheShortcutIsKept) {
  ShortcutFixture f;
  f.fake.shell.workingFolderFails = true;
  MakeShortcutForEntry(f.engine, WithShortcut("a.exe", "Game"), "C:\\Game\\a.exe");
  EXPECT_EQ(f.fake.ui.Texts(), std::vector<std::string>{f.Text(msg::kShortcutWorkingFolder)});
  EXPECT_EQ(FakeShell::ReadShortcut(f.fake.files, "C:\\Desktop\\Game.lnk")->workingFolder, "");
  EXPECT_EQ(f.engine.installedItems.Items().size(), 1u);
}

// With no special folders the desktop path is empty, so the link path is just a backslash and the
// file name.
TEST(Shortcuts, WithoutADesktopTheLinkGoesToTheDriveRoot) {
  ShortcutFixture f;
  f.fake.shell.specialFolders.clear();
  EXPECT_EQ(DesktopShortcutPath(f.engine.platform, "Game"), "\\Game.lnk");
}

// a.exe is written and its shortcut replaces the old one; b.txt then fails because a folder holds
// its path, the run returns 0, and afterwards every file, the old shortcut included, is as it was.
TEST(Shortcuts, ReplacedShortcutComesBackWhenTheRunFails) {
  InstallFixture f;
  f.Load(std::move(PackageBuilder().File("a.exe", "a").Shortcut("Game").File("b.txt", "b")));
  f.fake.files.PutFile("C:\\Desktop\\Game.lnk", "the old shortcut");
  f.fake.files.PutFolder("C:\\Game\\b.txt");  // the second file cannot be written
  const FsSnapshot before = f.fake.files.Snapshot();
  // Runs when the failure message shows: the new shortcut is still in place then, so the old one
  // comes back only after that message.
  f.fake.ui.onMessageBox = [&](const ShownBox&) {  // the shortcut had been replaced by then
    EXPECT_EQ(FakeShell::ReadShortcut(f.fake.files, "C:\\Desktop\\Game.lnk")->target, "C:\\Game\\a.exe");
  };
  EXPECT_EQ(RunInstall(f.engine), 0);
  f.fake.ui.onMessageBox = nullptr;
  EXPECT_TRUE(f.fake.files.Snapshot() == before) << DescribeDifferences(before, f.fake.files.Snapshot());
}

// After a successful run the desktop holds only the new link, so no copy of the replaced one is
// left behind.
TEST(Shortcuts, ReplacedShortcutLeavesNoCopyAfterSuccess) {
  InstallFixture f;
  f.Load(std::move(PackageBuilder().File("a.exe", "a").Shortcut("Game")));
  f.fake.files.PutFile("C:\\Desktop\\Game.lnk", "the old shortcut");
  ASSERT_EQ(RunInstall(f.engine), 1);
  EXPECT_EQ(FakeShell::ReadShortcut(f.fake.files, "C:\\Desktop\\Game.lnk")->target, "C:\\Game\\a.exe");
  EXPECT_EQ(f.fake.files.List("C:\\Desktop\\").size(), 1u);
}

// A read-only link stops the shortcut: nothing is recorded and the file system snapshot is
// unchanged.
TEST(Shortcuts, ReadOnlyShortcutIsNotReplacedAndStaysAsItWas) {
  ShortcutFixture f;
  f.fake.files.PutFile("C:\\Desktop\\Game.lnk", "old", win32::kAttributeReadOnly);
  const FsSnapshot before = f.fake.files.Snapshot();
  MakeShortcutForEntry(f.engine, WithShortcut("a.exe", "Game"), "C:\\Game\\a.exe");
  EXPECT_TRUE(f.engine.installedItems.Items().empty());
  EXPECT_TRUE(f.fake.files.Snapshot() == before) << DescribeDifferences(before, f.fake.files.Snapshot());
}

}  // namespace
