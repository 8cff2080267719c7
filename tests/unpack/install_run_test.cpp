// The install run end to end on the fakes: what it writes, records and shows,
// its failure table (messages in order, the target as before), and the edge
// cases of chunks, kept and skipped entries and progress.
#include "unpack/install_run.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/win32_codes.h"
#include "unpack/install_fixture.h"

namespace {

// One map file is built from two packed chunks of different content, so it must come out as kMapA
// followed by kMapB.
const std::string kMapA(3000, 'a');
const std::string kMapB = "the second chunk of the map, " + std::string(500, 'b');

// Readme.txt is stored; map.bin needs two folder levels under the install folder and gets a
// desktop shortcut named Map.
PackageBuilder TwoFiles() {
  return std::move(PackageBuilder()
                       .File("Readme.txt", "hello")
                       .Entry("Data\\Sub\\map.bin")
                       .Chunk(uint32_t(kMapA.size()), Packed(kMapA))
                       .Chunk(uint32_t(kMapB.size()), Packed(kMapB))
                       .Shortcut("Map"));
}

TEST(InstallRun, WritesFilesShortcutsAndTheListAndRecordsThemInOrder) {
  InstallFixture f;
  f.Load(TwoFiles());
  ASSERT_EQ(RunInstall(f.engine), 1);
  EXPECT_TRUE(f.fake.ui.Boxes().empty());
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Readme.txt"), "hello");
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Data\\Sub\\map.bin"), kMapA + kMapB);
  const auto shortcut = FakeShell::ReadShortcut(f.fake.files, "C:\\Desktop\\Map.lnk");
  ASSERT_TRUE(shortcut);
  EXPECT_EQ(shortcut->target, "C:\\Game\\Data\\Sub\\map.bin");
  EXPECT_EQ(shortcut->workingFolder, "C:\\Game\\");
  // The install folder comes first. map.bin's folders are recorded deepest first, before the file
  // itself, and the shortcut last.
  EXPECT_EQ(Paths(f.engine.installedItems),
            (std::vector<std::string>{"C:\\Game\\", "C:\\Game\\Readme.txt", "C:\\Game\\Data\\Sub\\", "C:\\Game\\Data\\",
                                      "C:\\Game\\Data\\Sub\\map.bin", "C:\\Desktop\\Map.lnk"}));
  // Files come first in the list, each ending in CRLF, followed by one ADDDIR line per recorded
  // folder; the shortcut's desktop folder is not listed.
  EXPECT_EQ(
      f.fake.files.ReadFile("C:\\Game\\vudoda.dat"),
      "C:\\Game\\Readme.txt\r\nC:\\Game\\Data\\Sub\\map.bin\r\nC:\\Desktop\\Map.lnk\r\n"
      "ADDDIR C:\\Game\\\r\nADDDIR C:\\Game\\Data\\Sub\\\r\nADDDIR C:\\Game\\Data\\\r\nADDDIR C:\\Game\\Data\\\r\n");
  using Call = RecordingProgress::Call;
  // The first call of each entry carries true, the total of three chunks and the full path. The
  // other calls carry positions 0, 1 and 2, one per chunk written: one for Readme.txt and two for
  // map.bin.
  EXPECT_EQ(f.progress.calls, (std::vector<Call>{{true, 3, "C:\\Game\\Readme.txt"},
                                                 {false, 0, {}},
                                                 {true, 3, "C:\\Game\\Data\\Sub\\map.bin"},
                                                 {false, 1, {}},
                                                 {false, 2, {}}}));
  // There is one pause of 1000 ms per entry, two entries in all.
  EXPECT_EQ(f.fake.system.sleeps, (std::vector<uint32_t>{1000, 1000}));
  EXPECT_EQ(f.engine.outputFile, nullptr);
  // Nothing kept aside or half-written is left behind.
  EXPECT_EQ(f.fake.files.List("C:\\Game\\").size(), 3u);
  EXPECT_EQ(f.fake.files.List("C:\\Desktop\\").size(), 1u);
}

// One row per failure of the run: what the user sees, in order, and that the
// target and the desktop are exactly as before the run.
TEST(InstallRun, EveryFailureShowsItsMessagesAndLeavesTheTargetAsBefore) {
  // The package and the expected texts are built per run because the texts depend on the fixture's
  // code page. `arrange` runs after Load and before the snapshot, so its changes are part of
  // "before".
  struct Row {
    const char* name;
    std::function<PackageBuilder()> package;
    std::function<void(InstallFixture&)> arrange;
    std::function<std::vector<std::string>(InstallFixture&)> messages;
  };
  const auto twoFiles = [] { return TwoFiles(); };
  // Halving the packed bytes leaves a stream that ends before its declared 3000 bytes are decoded.
  const auto withCorruptStream = [] {
    std::vector<uint8_t> corrupt = Packed(kMapA);
    corrupt.resize(corrupt.size() / 2);
    return std::move(PackageBuilder().File("Readme.txt", "hello").Entry("bad.bin").Chunk(3000, corrupt));
  };
  // The declared size 99 differs from the 9 bytes given and there is no stream header, so the
  // chunk is written as stored; a failure writing it still reports the decoded-write message.
  const auto withNotPacked = [] {
    return std::move(PackageBuilder().File("Readme.txt", "hello").Entry("raw.bin").Chunk(99, ToBytes("raw bytes")));
  };
  // The first row makes the run fail with no box shown at all.
  const Row rows[] = {
      {"data start 0", twoFiles, [](InstallFixture& f) { f.engine.dataStart = 0; },
       [](InstallFixture&) { return std::vector<std::string>{}; }},
      {"a folder level is a file", twoFiles, [](InstallFixture& f) { f.fake.files.PutFile("C:\\Game\\Data", "x"); },
       [](InstallFixture& f) {
         // A file named Data stands where a folder is needed, so making the folder reports
         // already-exists, followed by the entry's path relative to the install folder.
         return std::vector<std::string>{f.SystemText(win32::kErrorAlreadyExists),
                                         f.Text(msg::kCreateFailed, "Data\\Sub\\map.bin")};
       }},
      {"the output file is held open", twoFiles,
       [](InstallFixture& f) {
         f.fake.files.PutFile("C:\\Game\\Data\\Sub\\map.bin", "old map");
         // The static holder keeps the handle open past this lambda and through RunInstall; the
         // next assignment, in the other worker mode, releases the previous handle.
         static std::unique_ptr<File> held;
         held = f.fake.files.OpenAsOtherProcess("C:\\Game\\Data\\Sub\\map.bin", OpenMode::ReadShareAll);
       },
       [](InstallFixture& f) {
         return std::vector<std::string>{f.SystemText(win32::kErrorSharingViolation),
                                         f.Text(msg::kCreateFailed, "Data\\Sub\\map.bin")};
       }},
      {"writing a stored chunk", twoFiles, [](InstallFixture& f) { f.fake.files.FailCall(FsOp::Write, 1, 29); },
       [](InstallFixture& f) {
         // The first counted write is Readme.txt's stored chunk. No system text is shown for write
         // failures, only the two fixed messages.
         return std::vector<std::string>{f.Text(msg::kWriteStoredFailed), f.Text(msg::kUnpackFailed, "Readme.txt")};
       }},
      {"writing a decoded chunk: disk full", twoFiles, [](InstallFixture& f) { f.fake.files.SetCapacity('C', 4000); },
       [](InstallFixture& f) {
         // The capacity covers every file on C:, the package included. 4000 leaves room for
         // Readme.txt but not for map.bin's decoded bytes.
         return std::vector<std::string>{f.Text(msg::kWriteDecodedFailed),
                                         f.Text(msg::kUnpackFailed, "Data\\Sub\\map.bin")};
       }},
      {"writing a chunk that is not packed", withNotPacked,
       [](InstallFixture& f) { f.fake.files.FailCall(FsOp::Write, 2, 29); },
       [](InstallFixture& f) {
         return std::vector<std::string>{f.Text(msg::kWriteDecodedFailed), f.Text(msg::kUnpackFailed, "raw.bin")};
       }},
      {"a malformed packed chunk", withCorruptStream, [](InstallFixture&) {},
       [](InstallFixture& f) {
         // A malformed stream reports the internal-error text and no system text.
         return std::vector<std::string>{f.Text(msg::kInternalError), f.Text(msg::kUnpackFailed, "bad.bin")};
       }},
      {"reading the package fails", twoFiles, [](InstallFixture& f) { f.fake.files.FailCall(FsOp::Read, 2, 30); },
       [](InstallFixture& f) { return std::vector<std::string>{f.Text(msg::kUnpackFailed, "Data\\Sub\\map.bin")}; }},
      {"the package ends inside a chunk", twoFiles,
       [](InstallFixture& f) {
         // Cutting the last ten bytes makes the read of map.bin's final chunk run short.
         std::string bytes = *f.fake.files.ReadFile("C:\\setup.exe");
         bytes.resize(bytes.size() - 10);
         f.fake.files.PutFile("C:\\setup.exe", bytes);
       },
       [](InstallFixture& f) { return std::vector<std::string>{f.Text(msg::kUnpackFailed, "Data\\Sub\\map.bin")}; }},
      {"creating the list file", twoFiles,
       [](InstallFixture& f) { f.engine.uninstallInfoPath = "C:\\NoSuch\\vudoda.dat"; },
       [](InstallFixture& f) {
         // The list file's folder does not exist, so creating it gives path-not-found.
         return std::vector<std::string>{f.SystemText(win32::kErrorPathNotFound), f.Text(msg::kListCreateFailed)};
       }},
      {"opening the list file", twoFiles,
       [](InstallFixture& f) {
         // The old list exists but another process holds it for writing, so the run's open of it
         // fails with a sharing violation.
         f.fake.files.PutFile("C:\\Game\\vudoda.dat", "C:\\Game\\Main.exe\r\n");
         static std::unique_ptr<File> held;
         held = f.fake.files.OpenAsOtherProcess("C:\\Game\\vudoda.dat", OpenMode::ReadWriteDenyWrite);
       },
       [](InstallFixture& f) {
         return std::vector<std::string>{f.SystemText(win32::kErrorSharingViolation), f.Text(msg::kListOpenFailed)};
       }},
      {"reading the list file", twoFiles,
       [](InstallFixture& f) {
         f.fake.files.PutFile("C:\\Game\\vudoda.dat", "C:\\Game\\Main.exe\r\n", win32::kAttributeReadOnly);
         // Three chunks, two reads copying the old shortcut aside, then the list.
         f.fake.files.FailCall(FsOp::Read, 6, win32::kErrorReadFault);
       },
       [](InstallFixture& f) {
         // The read fault's system text comes first, then the same open-failed message as when the
         // open itself fails.
         return std::vector<std::string>{f.SystemText(win32::kErrorReadFault), f.Text(msg::kListOpenFailed)};
       }},
      {"writing the new list file", twoFiles,
       // Three chunks, the copy of the old shortcut, then the list.
       [](InstallFixture& f) { f.fake.files.FailCall(FsOp::Write, 5, win32::kErrorDiskFull); },
       [](InstallFixture& f) {
         // A failed write of the new list also shows the open-failed message, after the disk-full
         // text.
         return std::vector<std::string>{f.SystemText(win32::kErrorDiskFull), f.Text(msg::kListOpenFailed)};
       }},
  };
  // The fake worker decodes on this thread; a real one decodes beside the writes.
  for (FakeWorkerMode mode : {FakeWorkerMode::RunsAtWait, FakeWorkerMode::OwnThread}) {
    for (const Row& row : rows) {
      // Each failure names both the row and the worker mode.
      SCOPED_TRACE(std::string(row.name) + ", worker mode " + std::to_string(int(mode)));
      InstallFixture f;
      f.fake.system.workerMode = mode;
      f.engine.decodeOnWorkerFrom = 0;  // even these small chunks go to the worker
      // These old files go in before Load, so the snapshot holds them. The run overwrites the
      // readme and replaces the shortcut, and it must put both back exactly.
      f.fake.files.PutFile("C:\\Game\\Readme.txt", "old readme", win32::kAttributeReadOnly);
      f.fake.files.PutFile("C:\\Desktop\\Map.lnk", "old shortcut");
      // Load resets the call counts, so the Nth call each row's FailCall names counts from the run
      // itself.
      f.Load(row.package());
      row.arrange(f);
      const FsSnapshot before = f.fake.files.Snapshot();
      EXPECT_EQ(RunInstall(f.engine), 0);
      EXPECT_EQ(f.fake.ui.Texts(), row.messages(f));
      // Every box the run shows on failure is a plain OK box.
      for (const ShownBox& box : f.fake.ui.Boxes()) EXPECT_EQ(box.type, win32::kMbOk);
      const FsSnapshot after = f.fake.files.Snapshot();
      // On a mismatch the printed text lists each added, removed or changed path.
      EXPECT_TRUE(after == before) << DescribeDifferences(before, after);
    }
  }
}

// The 4 bytes of a.bin in 2-byte chunks plus b.bin's one chunk make a total of 3. Skipped entries
// still count toward it, yet move no bar, write no file and record no folder.
TEST(InstallRun, EntriesThatAreAllSkippedWriteNothingButStillPauseAndWriteTheList) {
  InstallFixture f;
  f.Load(std::move(PackageBuilder()
                       .File("a.bin", "aaaa", 2)
                       .Flags(ENTRY_SKIP_DATA)
                       .File("b.bin", "bb")
                       .Flags(ENTRY_SKIP_DATA | ENTRY_MAKE_SHORTCUT)));
  f.fake.files.PutFile("C:\\Game\\vudoda.dat", "C:\\Game\\Main.exe\n");
  ASSERT_EQ(RunInstall(f.engine), 1);
  EXPECT_FALSE(f.fake.files.FileExists("C:\\Game\\a.bin"));
  EXPECT_TRUE(f.progress.calls.empty());
  EXPECT_EQ(f.engine.progressTotal, 3u);
  EXPECT_EQ(f.fake.system.sleeps.size(), 2u);
  // The existing list is written back with CRLF endings and nothing added.
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\vudoda.dat"), "C:\\Game\\Main.exe\r\n");
}

TEST(InstallRun, KeptFilesStayByteForByteAndStillGetTheirShortcut) {
  InstallFixture f;
  // The kept entry wrongly carries a chunk; the file after it must still be right.
  f.Load(std::move(PackageBuilder()
                       .Entry("Save.dat")
                       .Chunk(0, ToBytes("stray"))
                       .Shortcut("Save")
                       .Entry("Empty.dat")
                       .File("After.txt", "after")));
  // The file exists before the run, so the entry keeps it instead of writing its stray chunk.
  f.fake.files.PutFile("C:\\Game\\Save.dat", "player data", win32::kAttributeReadOnly);
  ASSERT_EQ(RunInstall(f.engine), 1);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Save.dat"), "player data");
  EXPECT_EQ(f.fake.files.Attributes("C:\\Game\\Save.dat"), win32::kAttributeReadOnly);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Empty.dat"), "");  // size 0 and missing: created empty
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\After.txt"), "after");
  EXPECT_EQ(FakeShell::ReadShortcut(f.fake.files, "C:\\Desktop\\Save.lnk")->target, "C:\\Game\\Save.dat");
  // The kept file is the first recorded item here, ahead of the install folder that the first test
  // records first.
  EXPECT_EQ(f.engine.installedItems.Items()[0].path, "C:\\Game\\Save.dat");
  EXPECT_EQ(f.engine.installedItems.Items()[0].origin, ItemOrigin::KeptFile);
  // The kept file moves the bar by one whatever its chunks.
  using Call = RecordingProgress::Call;
  // The total of 2 is the kept file's single step plus After.txt's chunk; Empty.dat has no chunks.
  EXPECT_EQ(f.progress.calls[0], (Call{true, 2, "C:\\Game\\Save.dat"}));
  EXPECT_EQ(f.progress.calls[1], (Call{false, 0, {}}));
}

// The fake refuses to create over read-only and hidden files, so the run has to get past both
// attributes. The new file ends up with archive alone.
TEST(InstallRun, ReadOnlyFileIsOverwrittenAndCarriesNoAttributeFromBefore) {
  InstallFixture f;
  f.Load(std::move(PackageBuilder().File("Readme.txt", "new")));
  f.fake.files.PutFile("C:\\Game\\Readme.txt", "old, longer text", win32::kAttributeReadOnly | win32::kAttributeHidden);
  ASSERT_EQ(RunInstall(f.engine), 1);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Readme.txt"), "new");
  EXPECT_EQ(f.fake.files.Attributes("C:\\Game\\Readme.txt"), win32::kAttributeArchive);
  EXPECT_EQ(f.fake.files.List("C:\\Game\\").size(), 2u);  // the file and the list, no kept copy
}

TEST(InstallRun, ChunkKindsFollowTheirSizesAndTheStreamHeader) {
  // A stored chunk that begins with the stream's header bytes.
  const std::string magicText = std::string("LWC\x1A", 4) + "stored bytes";
  std::string largeText(200003, '\0');  // a stored chunk copied in several pieces, the last one short
  // The byte pattern's period is not a power of two, so a piece copied at a wrong offset changes
  // the result.
  for (size_t i = 0; i < largeText.size(); ++i) largeText[i] = static_cast<char>(i % 251);
  InstallFixture f;
  f.Load(std::move(PackageBuilder()
                       .File("magic.bin", magicText)  // equal sizes: stored even with the magic
                       .File("large.bin", largeText)
                       .Entry("raw.bin")
                       .Chunk(1234, ToBytes("not a stream"))  // sizes differ, no magic: written as stored
                       .Entry("short.bin")
                       .Chunk(5000, Packed("decoded size rules"))  // the stream's own size is written
                       .Entry("empty.bin")));                      // no chunks: an empty file
  ASSERT_EQ(RunInstall(f.engine), 1);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\magic.bin"), magicText);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\large.bin"), largeText);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\raw.bin"), "not a stream");
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\short.bin"), "decoded size rules");
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\empty.bin"), "");
}

// The run keeps its chunk buffers from chunk to chunk and file to file: a
// chunk smaller than the one before gets only its own bytes, a larger one
// its whole length.
TEST(InstallRun, PackedChunksOfAnySizeFollowEachOtherAcrossFiles) {
  // The bytes are uneven enough that each packed chunk is a real stream and not a trivial run.
  auto text = [](std::size_t size, char seed) {
    std::string t(size, '\0');
    for (std::size_t i = 0; i < size; ++i) t[i] = static_cast<char>(seed + (i * i / 7) % 23);
    return t;
  };
  // Sizes go 5000, then smaller, then larger, then 700 in a new file. A chunk that follows a
  // larger one must not carry over any of its leftover bytes.
  const std::string a = text(5000, 'a'), b = text(100, 'b'), c = text(20000, 'c'), d = text(700, 'd');
  for (FakeWorkerMode mode : {FakeWorkerMode::RunsAtWait, FakeWorkerMode::OwnThread}) {
    SCOPED_TRACE("worker mode " + std::to_string(int(mode)));
    InstallFixture f;
    f.fake.system.workerMode = mode;
    f.engine.decodeOnWorkerFrom = 0;  // even these small chunks go to the worker
    f.Load(std::move(PackageBuilder()
                         .Entry("first.bin")
                         .Chunk(uint32_t(a.size()), Packed(a))
                         .Chunk(uint32_t(b.size()), Packed(b))
                         .Chunk(uint32_t(c.size()), Packed(c))
                         .Entry("second.bin")
                         .Chunk(uint32_t(d.size()), Packed(d))
                         .Chunk(9, ToBytes("raw"))
                         .Chunk(uint32_t(b.size()), Packed(b))));
    ASSERT_EQ(RunInstall(f.engine), 1);
    EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\first.bin"), a + b + c);
    EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\second.bin"), d + "raw" + b);
  }
}

TEST(InstallRun, ProgressUsesTheFull32BitRange) {
  InstallFixture f;
  const std::string content(70000, 'x');
  f.Load(std::move(PackageBuilder().File("big.bin", content, 1).File("small.bin", "s")));
  // Without pauses the 70001 steps run quickly.
  f.engine.entryPauseMilliseconds = 0;
  ASSERT_EQ(RunInstall(f.engine), 1);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\big.bin"), content);
  const std::vector<uint32_t> positions = f.progress.Positions();
  // 70000 one-byte chunks plus small.bin's one chunk make 70001 positions, from 0 to 70000.
  ASSERT_EQ(positions.size(), 70001u);
  // Position 65536 lies past the 16-bit range; a 16-bit position would wrap it to 0.
  EXPECT_EQ(positions[65536], 65536u);
  EXPECT_EQ(positions.back(), 70000u);
  EXPECT_EQ(f.progress.calls.front().value, 70001u);
}

TEST(InstallRun, StoredSizeBeyondThePackageIsRefusedWithoutReading) {
  InstallFixture f;
  f.Load(std::move(PackageBuilder().File("a.bin", "abc")));
  // Both sizes are equal, so the chunk counts as stored, but its size lies past the end of the
  // package.
  f.engine.entries[0].chunks[0] = {0x7FFFFFF0, 0x7FFFFFF0};
  EXPECT_EQ(RunInstall(f.engine), 0);
  EXPECT_EQ(f.fake.ui.Texts(), std::vector<std::string>{f.Text(msg::kUnpackFailed, "a.bin")});
  // The size is refused before the package is read at all, and no target file is made.
  EXPECT_EQ(f.fake.files.CallCount(FsOp::Read), 0u);
  EXPECT_FALSE(f.fake.files.FileExists("C:\\Game\\a.bin"));
}

TEST(InstallRun, UnknownPresenceOfATargetFileIsNotTakenForAbsence) {
  InstallFixture f;
  f.Load(std::move(PackageBuilder().Entry("Save.dat")));
  // Save.dat has no chunks. Had it been missing it would be created empty; present, it is kept.
  f.fake.files.PutFile("C:\\Game\\Save.dat", "player data");
  // The first question the run asks (what a killed run left is the start-up's
  // business now, no longer the run's).
  f.fake.files.FailCall(FsOp::Status, 1, win32::kErrorAccessDenied);
  // The failed status query is taken as a failure, not as absence, so the kept file is not
  // overwritten with an empty one.
  EXPECT_EQ(RunInstall(f.engine), 0);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Save.dat"), "player data");
  EXPECT_EQ(f.fake.ui.Texts(), (std::vector<std::string>{f.SystemText(win32::kErrorAccessDenied),
                                                         f.Text(msg::kCreateFailed, "Save.dat")}));
}

}  // namespace

// This test stands outside the anonymous namespace but uses the same fixture.
TEST(InstallRun, ThePackagesPauseSettingIsHonouredAndOtherwiseIgnored) {
  InstallFixture f;
  f.Load(std::move(PackageBuilder()
                       .Action("A_ENTRY_PAUSE", "0")
                       .Action("A_SCUT_DEL", "Gone")
                       .File("a.txt", "a")
                       .File("b.txt", "b")));
  f.fake.files.PutFile("C:\\Desktop\\Gone.lnk", "old");
  ASSERT_EQ(RunInstall(f.engine), 1);
  // The package's pause of 0 replaces the 1000 ms default, and the run still pauses once per
  // entry.
  EXPECT_EQ(f.fake.system.sleeps, (std::vector<uint32_t>{0, 0}));
  EXPECT_TRUE(f.fake.ui.Boxes().empty());
  EXPECT_FALSE(f.fake.files.FileExists("C:\\Desktop\\Gone.lnk"));  // the other actions still run
  // The setting is no record of the list file.
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\vudoda.dat"),
            "C:\\Game\\a.txt\r\nC:\\Game\\b.txt\r\nADDDIR C:\\Game\\\r\n");
}
