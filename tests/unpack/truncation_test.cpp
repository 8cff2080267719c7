// An installer cut short, as an interrupted download leaves it, at every byte
// length from the end of its stub to its full size: each cut is refused with
// the reader's message for the part it falls into, and nothing on the target
// changes. A package that the reader accepted and whose file then shrinks is
// refused by the run with msg::kUnpackFailed for the file it could not finish, and
// the target is put back as it was.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "package/format.h"

#include "platform/win32_codes.h"
#include "unpack/install_fixture.h"
#include "unpack/install_run.h"

namespace {

constexpr uint32_t kStubSize = 4096;

// Letters in no pattern, so that the packed chunks keep a few KB of cut points.
std::string MapText(std::size_t size, uint32_t seed) {
  std::string text(size, ' ');
  for (char& c : text) {
    seed = seed * 1103515245u + 12345u;
    c = char('a' + (seed >> 16) % 26);
  }
  return text;
}
const std::string kMap = MapText(3000, 1);
const std::string kMapEnd = MapText(700, 2);

// A stub of some KB as a linker leaves it: "MZ" and then mostly zeros.
std::vector<uint8_t> Stub() {
  std::vector<uint8_t> stub(kStubSize);
  stub[0] = 'M';
  stub[1] = 'Z';
  for (uint32_t i = 64; i < kStubSize; i += 7) stub[i] = uint8_t(i);
  return stub;
}

// Stored and packed chunks, a skipped entry, a kept file and nested new folders.
BuiltInstaller SmallInstaller() {
  return PackageBuilder()
      .Stub(Stub())
      .Title("cut")
      .Action("A_UPDATEZB_INFO", "")
      .File("Readme.txt", "read me first")
      .File("Data\\old.bin", "skipped bytes")
      .Flags(ENTRY_SKIP_DATA)
      .Entry("Save\\config.ini")
      .Entry("Data\\Sub\\map.bin")
      .Chunk(uint32_t(kMap.size()), Packed(kMap))
      .Chunk(uint32_t(kMapEnd.size()), Packed(kMapEnd))
      .File("Data\\Sub\\Deep\\last.txt", "the last file")
      .Shortcut("Last")
      .BuildWithLayout();
}

// The installed game that the update applies to, with its own list file.
void PutGame(InstallFixture& f) {
  f.fake.files.PutFile("C:\\Game\\game.exe", "old game");
  f.fake.files.PutFile("C:\\Game\\Save\\config.ini", "volume=3", win32::kAttributeReadOnly);
  f.fake.files.PutFile("C:\\Game\\vudoda.dat", "C:\\Game\\game.exe\r\nADDDIR C:\\Game\\Save\\\r\n");
}

void PutInstaller(InstallFixture& f, const std::vector<uint8_t>& bytes, std::size_t length) {
  f.fake.files.PutFile("C:\\setup.exe", std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
}

// The whole installer read into the engine, configured for the game folder.
void LoadWhole(InstallFixture& f, const BuiltInstaller& built) {
  PutGame(f);
  PutInstaller(f, built.bytes, built.bytes.size());
  ASSERT_EQ(ReadPackage(f.engine), 1);
  f.engine.installDir = "C:\\Game\\";
  f.engine.uninstallInfoPath = "C:\\Game\\vudoda.dat";
  f.engine.entryPauseMilliseconds = 0;
}

// The part of the file that a cut at length falls into, and the reader's
// message for it.
struct Damage {
  const char* part;
  std::string text;
};

Damage ExpectedDamage(InstallFixture& f, const BuiltInstaller& built, std::size_t length) {
  const std::string damaged = f.Text(msg::kMaybeDamaged);
  if (length < built.markerOffset + format::kMarkerRecordSize) return {"marker", f.Text(msg::kDataError) + damaged};
  if (length < built.headerOffset + 8) return {"signature and version", damaged};
  if (length < built.entryCountOffset + 4) return {"header to entry count", f.Text(msg::kSettingsDataError) + damaged};
  if (length < built.dataStart) return {"file table", damaged};
  return {"data area", f.Text(msg::kSizeDataError) + damaged};
}

// The entry whose chunks the run cannot read in full from a file of length
// bytes: skipped entries are only passed over, so their bytes are not needed.
std::string EntryCutAt(const BuiltInstaller& built, const std::vector<FileEntry>& entries, std::size_t length) {
  uint64_t position = built.dataStart;
  for (const FileEntry& entry : entries) {
    for (const ChunkRecord& chunk : entry.chunks) {
      position += chunk.storedSize;
      if (position > length && !(entry.flags & ENTRY_SKIP_DATA)) return entry.name;
    }
  }
  return {};
}

TEST(Truncation, EveryCutIsRefusedByTheReaderAndChangesNothing) {
  const BuiltInstaller built = SmallInstaller();
  ASSERT_EQ(built.markerOffset, kStubSize);
  ASSERT_GT(built.bytes.size(), built.dataStart + 1000) << "the data area should hold many cut points";

  std::map<std::string, int> cutsPerPart;
  for (std::size_t length = kStubSize; length < built.bytes.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(built.bytes.size()));
    InstallFixture f;
    PutGame(f);
    PutInstaller(f, built.bytes, length);
    const FsSnapshot before = f.fake.files.Snapshot();

    ASSERT_EQ(ReadPackage(f.engine), 0);
    const Damage expected = ExpectedDamage(f, built, length);
    ASSERT_EQ(f.fake.ui.Texts(), std::vector<std::string>{expected.text}) << expected.part;
    // The installer stops after the read; its engine goes as at the end of the process.
    f.engine.CloseInstallation();
    ASSERT_EQ(f.fake.files.Snapshot(), before) << DescribeDifferences(before, f.fake.files.Snapshot());
    ++cutsPerPart[expected.part];
  }
  // Every part of the reader's table was met by some cut.
  EXPECT_EQ(cutsPerPart.size(), 5u);
}

TEST(Truncation, TheWholeInstallerInstalls) {
  const BuiltInstaller built = SmallInstaller();
  InstallFixture f;
  ASSERT_NO_FATAL_FAILURE(LoadWhole(f, built));
  ASSERT_EQ(RunInstall(f.engine), 1);
  EXPECT_TRUE(f.fake.ui.Boxes().empty());
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Data\\Sub\\map.bin"), kMap + kMapEnd);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Data\\Sub\\Deep\\last.txt"), "the last file");
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\Save\\config.ini"), "volume=3");
  EXPECT_FALSE(f.fake.files.FileExists("C:\\Game\\Data\\old.bin"));
}

// The reader saw the whole file; the run then meets a shorter one (the file
// was replaced or cut while the main dialog was open).
TEST(Truncation, APackageThatShrinksAfterTheReadFailsTheRunAndIsRolledBack) {
  const BuiltInstaller built = SmallInstaller();
  std::set<std::string> failedEntries;
  for (std::size_t length = built.dataStart; length < built.bytes.size(); ++length) {
    SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(built.bytes.size()));
    InstallFixture f;
    ASSERT_NO_FATAL_FAILURE(LoadWhole(f, built));
    PutInstaller(f, built.bytes, length);
    const FsSnapshot before = f.fake.files.Snapshot();

    const std::string cutEntry = EntryCutAt(built, f.engine.entries, length);
    ASSERT_FALSE(cutEntry.empty());
    ASSERT_EQ(RunInstall(f.engine), 0);
    ASSERT_EQ(f.fake.ui.Texts(), std::vector<std::string>{f.Text(msg::kUnpackFailed, cutEntry)});
    f.engine.CloseInstallation();
    ASSERT_EQ(f.fake.files.Snapshot(), before) << DescribeDifferences(before, f.fake.files.Snapshot());
    failedEntries.insert(cutEntry);
  }
  // Cuts inside the skipped entry's bytes fail the next file that is written.
  EXPECT_EQ(failedEntries, (std::set<std::string>{"Readme.txt", "Data\\Sub\\map.bin", "Data\\Sub\\Deep\\last.txt"}));
}

}  // namespace
