// The fake file system must follow the Windows rules the install run meets, or
// the run's tests prove nothing: these pin down the rules it relies on.
#include "fakes/fake_file_system.h"

#include <gtest/gtest.h>

#include "fakes/test_text.h"
#include "platform/win32_codes.h"

namespace {

// Makes a single Read of at most 64 bytes and shrinks the string to the count returned, so a
// longer file comes back cut at 64 bytes. A failed Read records a test failure but still returns
// whatever count `got` holds.
std::string ReadAll(File& file) {
  std::string bytes(64, '\0');
  uint32_t got = 0;
  EXPECT_TRUE(file.Read(bytes.data(), 64, got));
  bytes.resize(got);
  return bytes;
}

// Each of the nine spellings below must reach the same one-byte file. They cover letter case,
// forward slashes, paths relative to the current folder, the drive-relative form "C:Data", dot and
// dot-dot segments, a root-relative path, dot-dot above the root staying at the root, and a
// trailing dot and space being dropped from the last name.
TEST(FakeFileSystem, ResolvesNamesTheWindowsWay) {
  FakeFileSystem fs;
  fs.AddDrive('D');
  fs.PutFile("C:\\Game\\Data\\a.txt", "A");
  ASSERT_TRUE(fs.SetCurrentDirectory("c:/game"));
  // The current folder keeps the letter case it was given ("game", not the stored "Game"), but the
  // drive letter is upper-cased and the slashes become backslashes.
  EXPECT_EQ(fs.GetCurrentDirectory(), "C:\\game");
  const char* sameFile[] = {"C:\\Game\\Data\\a.txt", "c:/GAME/data/A.TXT",        "Data\\a.txt",
                            "C:Data\\a.txt",         ".\\Data\\.\\a.txt",         "Data\\..\\Data\\a.txt",
                            "\\Game\\Data\\a.txt",   "C:\\..\\Game\\Data\\a.txt", "C:\\Game\\Data\\a.txt. "};
  for (const char* path : sameFile) {
    FileStatus status;
    EXPECT_TRUE(fs.GetStatus(path, status)) << path;
    EXPECT_EQ(status.size, 1u) << path;
  }
  FileStatus status;
  EXPECT_FALSE(fs.GetStatus("D:Data\\a.txt", status));  // another drive: its root, not C:'s folder
  // A missing folder along the way gives path-not-found, while a missing last name gives
  // file-not-found; callers that show the system text depend on telling the two apart.
  EXPECT_FALSE(fs.GetStatus("C:\\Game\\Nothing\\a.txt", status));
  EXPECT_EQ(fs.LastError(), win32::kErrorPathNotFound);
  EXPECT_FALSE(fs.GetStatus("C:\\Game\\b.txt", status));
  EXPECT_EQ(fs.LastError(), win32::kErrorFileNotFound);
  EXPECT_FALSE(fs.GetStatus("C:\\Game\\a|b", status));
  EXPECT_EQ(fs.LastError(), win32::kErrorInvalidName);
  // "C:\" plus 260 characters is 263 long, past the Windows 260-character path limit, so the fake
  // must refuse the name by its length before it looks anything up.
  EXPECT_FALSE(fs.GetStatus("C:\\" + std::string(260, 'x'), status));
  EXPECT_EQ(fs.LastError(), win32::kErrorFilenameExcedRange);
}

// In code page 932 the second byte of a double-byte character can be 0x5C, the backslash, and the
// fake must not split a name at such a byte.
TEST(FakeFileSystem, TrailByteBackslashIsPartOfTheName) {
  FakeFileSystem fs;                     // code page 932
  const std::string name = Cp932("表");  // 0x95 0x5C
  // This guards the premise: if the helper produced other bytes, the test would pass without
  // exercising a trail byte at all.
  ASSERT_EQ(name[1], '\\');
  ASSERT_TRUE(fs.CreateDirectory("C:\\" + name));
  EXPECT_TRUE(fs.FolderExists("C:\\" + name + "\\"));
  // List names folders with a trailing backslash, which is why the expected entry ends in one
  // after the two-byte character.
  EXPECT_EQ(fs.List("C:\\"), std::vector<std::string>{"C:\\" + name + "\\"});
  EXPECT_TRUE(fs.FindFirst("C:\\" + name + "\\."));
}

// A read-only file refuses both create modes and deletion, and it refuses to be the target of a
// replacing move. It can still be opened for reading and moved away, and clearing the attribute
// makes it deletable again.
TEST(FakeFileSystem, ReadOnlyFilesRefuseWritingAndDeletingButMayBeRenamed) {
  FakeFileSystem fs;
  fs.PutFile("C:\\r.txt", "old", win32::kAttributeReadOnly);
  EXPECT_EQ(fs.Open("C:\\r.txt", OpenMode::CreateExclusive), nullptr);
  EXPECT_EQ(fs.LastError(), win32::kErrorAccessDenied);
  EXPECT_EQ(fs.Open("C:\\r.txt", OpenMode::ReadWriteDenyWrite), nullptr);
  EXPECT_FALSE(fs.DeleteFile("C:\\r.txt"));
  EXPECT_EQ(fs.LastError(), win32::kErrorAccessDenied);
  fs.PutFile("C:\\new.txt", "new");
  // The move fails on the target's read-only attribute even though replacing was asked for.
  EXPECT_FALSE(fs.MoveFile("C:\\new.txt", "C:\\r.txt", true));
  EXPECT_EQ(fs.LastError(), win32::kErrorAccessDenied);
  EXPECT_NE(fs.Open("C:\\r.txt", OpenMode::ReadDenyWrite), nullptr);
  // The rename carries the read-only attribute along, as the next check shows.
  ASSERT_TRUE(fs.MoveFile("C:\\r.txt", "C:\\kept.txt", false));
  EXPECT_EQ(fs.Attributes("C:\\kept.txt"), win32::kAttributeReadOnly);
  ASSERT_TRUE(fs.SetAttributes("C:\\kept.txt", win32::kAttributeArchive));
  EXPECT_TRUE(fs.DeleteFile("C:\\kept.txt"));
}

// Creating over an existing file truncates it. Of the attributes it had, archive is kept and the
// extra bit given to PutFile is dropped.
TEST(FakeFileSystem, CreatingReplacesContentAndAttributesUnlessHidden) {
  FakeFileSystem fs;
  fs.PutFile("C:\\a.txt", "old", win32::kAttributeArchive | 0x100);
  auto file = fs.Open("C:\\a.txt", OpenMode::CreateExclusive);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write("xy", 2));
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(fs.ReadFile("C:\\a.txt"), "xy");
  EXPECT_EQ(fs.Attributes("C:\\a.txt"), win32::kAttributeArchive);
  fs.PutFile("C:\\h.txt", "hidden", win32::kAttributeHidden);
  // Creating over a hidden file is refused with access denied rather than replacing it.
  EXPECT_EQ(fs.Open("C:\\h.txt", OpenMode::CreateDenyWrite), nullptr);
  EXPECT_EQ(fs.LastError(), win32::kErrorAccessDenied);
  // Opening a missing file for reading gives file-not-found, while creating in a missing folder
  // gives path-not-found.
  EXPECT_EQ(fs.Open("C:\\missing.txt", OpenMode::ReadDenyWrite), nullptr);
  EXPECT_EQ(fs.LastError(), win32::kErrorFileNotFound);
  EXPECT_EQ(fs.Open("C:\\no\\x.txt", OpenMode::CreateExclusive), nullptr);
  EXPECT_EQ(fs.LastError(), win32::kErrorPathNotFound);
}

TEST(FakeFileSystem, FoldersFollowCreateAndRemoveRules) {
  FakeFileSystem fs;
  // A trailing backslash on the new folder's name is accepted.
  EXPECT_TRUE(fs.CreateDirectory("C:\\Game\\"));
  // The existing-name check ignores letter case.
  EXPECT_FALSE(fs.CreateDirectory("C:\\GAME"));
  EXPECT_EQ(fs.LastError(), win32::kErrorAlreadyExists);
  // Only the last level is created: when its parent is missing the call fails with path-not-found
  // instead of making both folders.
  EXPECT_FALSE(fs.CreateDirectory("C:\\Game\\a\\b"));
  EXPECT_EQ(fs.LastError(), win32::kErrorPathNotFound);
  fs.PutFile("C:\\Game\\f", "");
  // A file already holding the name counts as existing for CreateDirectory.
  EXPECT_FALSE(fs.CreateDirectory("C:\\Game\\f"));
  EXPECT_EQ(fs.LastError(), win32::kErrorAlreadyExists);
  EXPECT_FALSE(fs.RemoveDirectory("C:\\Game"));
  EXPECT_EQ(fs.LastError(), win32::kErrorDirNotEmpty);
  // Naming a file to RemoveDirectory gives kErrorDirectory, not file-not-found.
  EXPECT_FALSE(fs.RemoveDirectory("C:\\Game\\f"));
  EXPECT_EQ(fs.LastError(), win32::kErrorDirectory);
  ASSERT_TRUE(fs.CreateDirectory("C:\\Game\\sub"));
  ASSERT_TRUE(fs.SetCurrentDirectory("C:\\Game\\sub"));
  // A folder that is the current directory cannot be removed and reports a sharing violation.
  EXPECT_FALSE(fs.RemoveDirectory("C:\\Game\\sub"));
  EXPECT_EQ(fs.LastError(), win32::kErrorSharingViolation);
  ASSERT_TRUE(fs.SetCurrentDirectory(".."));
  // After moving up one level, the relative name with a trailing backslash resolves to the same
  // folder and removes it.
  EXPECT_TRUE(fs.RemoveDirectory("sub\\"));
  EXPECT_FALSE(fs.RemoveDirectory("C:\\Game\\sub"));
  // Removing it a second time gives file-not-found, because its parent still exists.
  EXPECT_EQ(fs.LastError(), win32::kErrorFileNotFound);
}

// A pattern ending in "\." finds an existing folder, but neither a file nor a missing folder. A
// pattern ending in a backslash finds nothing. Wildcards match without regard to case, and a
// folder's own name with no wildcard finds the folder.
TEST(FakeFileSystem, FindFirstFindsFoldersByDotAndNamesByPattern) {
  FakeFileSystem fs;
  fs.PutFile("C:\\Game\\Data\\map.bin", "");
  struct Case {
    const char* pattern;
    bool found;
  } cases[] = {
      {"C:\\Game\\.", true},
      {"C:\\game\\data\\.", true},
      {"C:\\Game\\Data\\map.bin\\.", false},
      {"C:\\Game\\Nope\\.", false},
      {"C:\\Game\\Data\\", false},
      {"C:\\Game\\Data\\*.BIN", true},
      {"C:\\Game\\Data\\m?p.bin", true},
      {"C:\\Game\\Data\\*.txt", false},
      {"C:\\Game\\Data", true},
  };
  for (const Case& c : cases) EXPECT_EQ(fs.FindFirst(c.pattern), c.found) << c.pattern;
}

TEST(FakeFileSystem, OpenFilesBlockIncompatibleOpensAndRemoval) {
  FakeFileSystem fs;
  fs.PutFile("C:\\a.txt", "abc");
  {
    // The other process holds the file for reading with full sharing. Its handle lives until the
    // closing brace, and it is not counted among this process's calls.
    auto other = fs.OpenAsOtherProcess("C:\\a.txt", OpenMode::ReadShareAll);
    ASSERT_NE(other, nullptr);
    // Creating needs access that the open handle does not share, so the open fails with a sharing
    // violation. Deleting and moving fail the same way below.
    EXPECT_EQ(fs.Open("C:\\a.txt", OpenMode::CreateExclusive), nullptr);
    EXPECT_EQ(fs.LastError(), win32::kErrorSharingViolation);
    EXPECT_FALSE(fs.DeleteFile("C:\\a.txt"));
    EXPECT_FALSE(fs.MoveFile("C:\\a.txt", "C:\\b.txt", false));
    EXPECT_EQ(fs.LastError(), win32::kErrorSharingViolation);
    // An open compatible with the held one still succeeds and reads all three bytes.
    auto reader = fs.Open("C:\\a.txt", OpenMode::ReadShareAll);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ReadAll(*reader), "abc");
  }
  {
    auto writer = fs.OpenAsOtherProcess("C:\\a.txt", OpenMode::ReadWriteDenyWrite);
    // The writer already holds write access, so an open that denies writing must fail.
    EXPECT_EQ(fs.Open("C:\\a.txt", OpenMode::ReadDenyWrite), nullptr);  // it cannot deny the writer
    EXPECT_NE(fs.Open("C:\\a.txt", OpenMode::ReadShareAll), nullptr);
  }
  // The four opens are this process's own, the two refused ones included.
  EXPECT_EQ(fs.CallCount(FsOp::Open), 4u);  // the other process's opens are not counted
  // Every handle was released when its block ended, so nothing blocks the delete any more.
  EXPECT_TRUE(fs.DeleteFile("C:\\a.txt"));
}

// Without the replace flag an existing target gives already-exists. With it, a target named in
// another letter case replaces b.txt. Moving a file onto its own name in another case succeeds and
// renames it, and List then shows the new case.
TEST(FakeFileSystem, MoveFileReplacesOnlyWhenAsked) {
  FakeFileSystem fs;
  fs.PutFile("C:\\a.txt", "A");
  fs.PutFile("C:\\b.txt", "B");
  EXPECT_FALSE(fs.MoveFile("C:\\a.txt", "C:\\b.txt", false));
  EXPECT_EQ(fs.LastError(), win32::kErrorAlreadyExists);
  EXPECT_TRUE(fs.MoveFile("C:\\a.txt", "C:\\B.TXT", true));
  EXPECT_EQ(fs.ReadFile("C:\\b.txt"), "A");
  EXPECT_FALSE(fs.FileExists("C:\\a.txt"));
  EXPECT_TRUE(fs.MoveFile("C:\\b.txt", "C:\\B.txt", false));  // a change of letter case
  EXPECT_EQ(fs.List("C:\\"), std::vector<std::string>{"C:\\B.txt"});
}

// The drive's usage counts every file on it: old.bin's 5 bytes plus "abc" is exactly the capacity
// of 8. The next byte fails with disk full and leaves the written bytes in place.
TEST(FakeFileSystem, WritesBeyondCapacityFailWithDiskFull) {
  FakeFileSystem fs;
  fs.PutFile("C:\\old.bin", "12345");
  fs.SetCapacity('C', 8);
  auto file = fs.Open("C:\\new.bin", OpenMode::CreateExclusive);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->Write("abc", 3));
  EXPECT_FALSE(file->Write("d", 1));
  EXPECT_EQ(fs.LastError(), win32::kErrorDiskFull);
  EXPECT_EQ(fs.ReadFile("C:\\new.bin"), "abc");
  EXPECT_EQ(fs.UsedBytes('C'), 8u);
}

// FailCall fails the Nth call of one kind; passing true as the fourth argument makes the fault
// hold from that call on. Trace: the first read gets 'a', the second fails and sets `got` to 0,
// and the third gets 'b'. Failed calls are counted too, so there are 3 reads and 2 deletes, and
// ClearFaults lifts the sticky delete fault.
TEST(FakeFileSystem, InjectedFaultHitsExactlyTheNthCall) {
  FakeFileSystem fs;
  fs.PutFile("C:\\a.txt", "abc");
  fs.FailCall(FsOp::Read, 2, win32::kErrorReadFault);
  fs.FailCall(FsOp::Delete, 1, win32::kErrorAccessDenied, true);
  auto file = fs.Open("C:\\a.txt", OpenMode::ReadShareAll);
  char buffer[4];
  uint32_t got = 0;
  EXPECT_TRUE(file->Read(buffer, 1, got));
  EXPECT_FALSE(file->Read(buffer, 1, got));
  EXPECT_EQ(fs.LastError(), win32::kErrorReadFault);
  EXPECT_EQ(got, 0u);
  EXPECT_TRUE(file->Read(buffer, 1, got));
  EXPECT_EQ(buffer[0], 'b');  // the failed read did not move the position
  EXPECT_TRUE(file->Close());
  EXPECT_FALSE(fs.DeleteFile("C:\\a.txt"));
  EXPECT_FALSE(fs.DeleteFile("C:\\a.txt"));  // sticky
  EXPECT_EQ(fs.CallCount(FsOp::Read), 3u);
  EXPECT_EQ(fs.CallCount(FsOp::Delete), 2u);
  EXPECT_EQ(fs.CallCount(FsOp::Close), 1u);
  fs.ClearFaults();
  EXPECT_TRUE(fs.DeleteFile("C:\\a.txt"));
}

// Snapshot maps each path to its folder flag, size and attributes. The folder C:\Game\, made
// implicitly by PutFile, has its own entry with a trailing backslash. Attributes set to 0 read
// back as 0x80, the Windows value for a normal file.
TEST(FakeFileSystem, SnapshotShowsEveryDifference) {
  FakeFileSystem fs;
  fs.PutFile("C:\\Game\\a.txt", "A", win32::kAttributeReadOnly);
  const FsSnapshot before = fs.Snapshot();
  EXPECT_EQ(before.at("C:\\Game\\").folder, true);
  EXPECT_EQ(before.at("C:\\Game\\a.txt").attributes, win32::kAttributeReadOnly);
  ASSERT_TRUE(fs.SetAttributes("C:\\Game\\a.txt", 0));
  fs.PutFolder("C:\\Game\\New");
  const FsSnapshot after = fs.Snapshot();
  EXPECT_NE(after, before);
  EXPECT_EQ(DescribeDifferences(before, after),
            "changed: C:\\Game\\a.txt (1 bytes, attributes 0x1 -> 1 bytes, attributes 0x80)\n"
            "added: C:\\Game\\New\\\n");
}

}  // namespace
