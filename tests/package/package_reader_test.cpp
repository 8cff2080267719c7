// The package reader against installers made by the package writer and then
// damaged on purpose: one message box per kind of damage, the marker search,
// the records as written, and hostile counts that must not be allocated.
#include "package/package_reader.h"
#include "app/read_package.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "fakes/package_builder.h"
#include "fakes/test_text.h"
#include "messages/message_ids.h"
#include "platform/win32_codes.h"

// Any single allocation above 64 MB aborts this test program under ASan: a
// hostile count that got allocated shows up as a crash, not as a slow test.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=64"; }

namespace {
// The path holds a space and a percent sign; the missing-file case expects it verbatim at the
// front of its message.
const std::string kExePath = "C:\\Game 100%\\setup.exe";

// The reader searches for this sequence of kMarkerSize bytes, each taken from format::MarkerByte.
std::vector<uint8_t> Marker() {
  std::vector<uint8_t> marker(format::kMarkerSize);
  for (std::size_t i = 0; i < marker.size(); ++i) marker[i] = uint8_t(format::MarkerByte(i));
  return marker;
}

// Place grows the file with zero bytes when the new bytes reach past its end and never shrinks it,
// so helpers can write at any offset, even into an empty vector.
void Place(std::vector<uint8_t>& file, std::size_t offset, const std::vector<uint8_t>& bytes) {
  if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(offset));
}

void PutU32(std::vector<uint8_t>& file, std::size_t offset, uint32_t value) {
  std::vector<uint8_t> bytes(4);
  format::StoreU32(bytes.data(), value);
  Place(file, offset, bytes);
}

// A marker at markerOffset followed by the header offset.
void PlaceMarker(std::vector<uint8_t>& file, std::size_t markerOffset, uint32_t headerOffset) {
  Place(file, markerOffset, Marker());
  // The header offset is stored right after the marker; together they take the 20 bytes the
  // FindPackageHeader cases count on.
  PutU32(file, markerOffset + format::kMarkerSize, headerOffset);
}

// Everything of a built package from its signature on: it holds no absolute
// offset, so it can be put at any header offset.
std::vector<uint8_t> Records(const BuiltInstaller& built) {
  // Everything from the signature to the end of the file, data area included.
  return std::vector<uint8_t>(built.bytes.begin() + built.headerOffset, built.bytes.end());
}

// Zeros with a marker at markerOffset pointing at the package's records placed at headerOffset.
std::vector<uint8_t> Relocated(const BuiltInstaller& built, std::size_t markerOffset, uint32_t headerOffset) {
  // Gaps between the marker and the records stay zero because Place fills growth with zeros.
  std::vector<uint8_t> file;
  PlaceMarker(file, markerOffset, headerOffset);
  Place(file, headerOffset, Records(built));
  return file;
}

// Views the bytes as text without copying, since the fake file system takes text.
std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A file of the fake file system holding bytes, opened as the reader opens it.
struct OpenedBytes {
  // The file is opened with ReadShareAll, as the reader opens it. files is declared before file,
  // so file is destroyed first.
  explicit OpenedBytes(const std::vector<uint8_t>& bytes) {
    files.PutFile("C:\\file.bin", AsText(bytes));
    file = files.Open("C:\\file.bin", OpenMode::ReadShareAll);
  }
  FakeFileSystem files;
  std::unique_ptr<File> file;
};

// Loaded through a code-page-932 fake UI so expected texts match what the fake shows in its boxes.
std::string Msg(msg::Id id) { return FakeUserInterface(932).LoadMessage(id); }

// One entry, "a.txt" holding "x"; the layout offsets let tests damage exact fields.
BuiltInstaller OneFilePackage() { return PackageBuilder().Title("one").File("a.txt", "x").BuildWithLayout(); }

class ReadPackageTest : public ::testing::Test {
 protected:
  // Puts bytes at the executable's path (none: the file is missing) and reads.
  int Read(const std::optional<std::vector<uint8_t>>& bytes) {
    // The engine is dropped before the fake file changes and the recorded boxes are cleared, so
    // every Read starts fresh and the box count belongs to this read alone.
    engine_.reset();
    fake_.ui.ClearBoxes();
    if (bytes) {
      fake_.files.PutFile(kExePath, AsText(*bytes));
    } else {
      (void)fake_.files.DeleteFile(kExePath);
    }
    // ReadPackage returns 1 when the package is accepted and 0 when it is refused, as the tests
    // check.
    engine_ = std::make_unique<InstallerEngine>(fake_.platform, kExePath, "");
    return ReadPackage(*engine_);
  }
  const std::vector<ShownBox>& Boxes() const { return fake_.ui.Boxes(); }
  InstallerEngine& Engine() { return *engine_; }

  FakePlatform fake_;
  std::unique_ptr<InstallerEngine> engine_;
};

TEST_F(ReadPackageTest, EveryKindOfDamageShowsItsMessagesInOneBox) {
  const BuiltInstaller good = OneFilePackage();
  const uint32_t h = good.headerOffset;
  // The action count follows the 4-byte signature, the 4-byte version and the fixed header block.
  const uint32_t actionCountOffset = h + 8 + uint32_t(format::kHeaderBlockSize);
  const uint32_t nameLengthOffset = good.entryCountOffset + 4;
  // After the name length come 4 bytes of length, 6 of "a.txt\0", 4 of shortcut length and 1 of
  // the empty shortcut "\0".
  const uint32_t chunkCountOffset = nameLengthOffset + 4 + 6 + 4 + 1;  // "a.txt\0", "\0"
  // Every refusal box ends with this text; most cases put a more specific message before it.
  const std::string damaged = Msg(msg::kMaybeDamaged);

  struct Case {
    const char* what;
    std::optional<std::vector<uint8_t>> bytes;
    std::string message;
  };
  std::vector<Case> cases;
  // A copy of the good package with one 32-bit field overwritten.
  auto changed = [&](uint32_t offset, uint32_t value) {
    std::vector<uint8_t> bytes = good.bytes;
    PutU32(bytes, offset, value);
    return bytes;
  };
  // The first size bytes of the good package.
  auto cut = [&](std::size_t size) {
    return std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + std::ptrdiff_t(size));
  };
  // A zero-filled file holding only a marker at 0 that points at headerOffset, with no records.
  auto markerOnly = [](uint32_t headerOffset, std::size_t fileSize) {
    std::vector<uint8_t> bytes(fileSize);
    PlaceMarker(bytes, 0, headerOffset);
    return bytes;
  };

  // The path comes directly before the open-failure text, with no separator between them.
  cases.push_back(
      {"missing executable", std::nullopt,
       Cp932("C:\\Game 100%\\setup.exeファイルのオープンに失敗しました。\nフォルダを変更してお試しください。") +
           damaged});
  cases.push_back({"no marker", std::vector<uint8_t>(300, 'A'), Msg(msg::kDataError) + damaged});
  // Header offsets of 100 and below are data errors, while 101 is accepted in
  // HeaderOffsetAbove100IsAccepted.
  cases.push_back({"header offset 100", markerOnly(100, 400), Msg(msg::kDataError) + damaged});
  cases.push_back({"header offset 0", markerOnly(0, 400), Msg(msg::kDataError) + damaged});
  // An offset past a 400-byte file gives the size-data error; an offset exactly at its length
  // gives only the damaged text.
  cases.push_back({"file shorter than H", markerOnly(5000, 400), Msg(msg::kSizeDataError) + damaged});
  cases.push_back({"H equal to the length", markerOnly(400, 400), damaged});
  cases.push_back({"wrong signature", changed(h, format::kSignature + 1), damaged});
  cases.push_back({"wrong version", changed(h + 4, 2), damaged});
  // A builder with no entries writes an entry count of 0.
  cases.push_back({"entry count 0", PackageBuilder().Build(), Msg(msg::kSettingsDataError) + damaged});
  // The file ends two bytes into the 4-byte count.
  cases.push_back({"entry count cut short", cut(good.entryCountOffset + 2), Msg(msg::kSettingsDataError) + damaged});
  // A count of 0xFFFFFFFF must be refused without reserving room for it, or the ASan allocation
  // limit above stops the program.
  cases.push_back({"entry count beyond the file", changed(good.entryCountOffset, 0xFFFFFFFF), damaged});
  cases.push_back({"two entries in room for one", changed(good.entryCountOffset, 2), damaged});
  cases.push_back(
      {"action count beyond the file", changed(actionCountOffset, 0xFFFFFFFF), Msg(msg::kSettingsDataError) + damaged});
  // The file ends after the 4-byte name length and two bytes of the name.
  cases.push_back({"table ends inside a name", cut(nameLengthOffset + 6), damaged});
  // Each entry ends with 12 bytes of size, reserved and flags, so ending 3 bytes before dataStart
  // cuts inside the flags.
  cases.push_back({"table ends inside the flags", cut(good.dataStart - 3), damaged});
  cases.push_back({"name length beyond the file", changed(nameLengthOffset, 0xFFFFFFF0), damaged});
  cases.push_back({"chunk count beyond the file", changed(chunkCountOffset, 0xFFFFFFFF), damaged});
  // Missing the last data byte gives the size-data error, not the plain damaged text.
  cases.push_back({"data area cut short", cut(good.bytes.size() - 1), Msg(msg::kSizeDataError) + damaged});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each refusal returns 0 and shows exactly one box, with the expected text, the box title and
    // the OK-only type.
    EXPECT_EQ(Read(c.bytes), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, c.message);
    EXPECT_EQ(Boxes()[0].title, Msg(msg::kBoxTitle));
    EXPECT_EQ(Boxes()[0].type, win32::kMbOk);
  }
}

TEST_F(ReadPackageTest, HeaderOffsetAbove100IsAccepted) {
  const BuiltInstaller built = OneFilePackage();
  // The records start at 101, just above the refused offsets.
  ASSERT_EQ(Read(Relocated(built, 0, 101)), 1);
  EXPECT_TRUE(Boxes().empty());
  // dataStart moves with the records: 101 plus the distance from signature to data in the built
  // package.
  EXPECT_EQ(Engine().dataStart, 101 + (built.dataStart - built.headerOffset));
  EXPECT_EQ(Engine().entries.at(0).name, "a.txt");
}

TEST_F(ReadPackageTest, DataStartIsRightAfterTheLastFlags) {
  const BuiltInstaller built =
      PackageBuilder().File("a.txt", "x").File("b.bin", "hello", 2).Flags(0x20).BuildWithLayout();
  ASSERT_EQ(Read(built.bytes), 1);
  // Count, then "a.txt": 4+6 name, 4+1 shortcut, 4+8 one chunk, 12; "b.bin": 10, 5, 4+24, 12.
  const uint32_t expected = built.entryCountOffset + 4 + (10 + 5 + 12 + 12) + (10 + 5 + 28 + 12);
  EXPECT_EQ(Engine().dataStart, expected);
  // The reader must leave the file positioned at dataStart as well.
  uint64_t position = 0;
  ASSERT_TRUE(Engine().packageFile->Position(position));
  EXPECT_EQ(position, expected);
  // The first byte of the data area is a.txt's "x".
  EXPECT_EQ(built.bytes[expected], 'x');
  EXPECT_EQ(Engine().entryCount, 2u);
  EXPECT_EQ(Engine().entries.size(), 2u);
}

TEST_F(ReadPackageTest, EveryHeaderFieldAndActionSurvivesTheRoundTrip) {
  // The title fills its whole field with no terminating zero, so the reader must not require one.
  const std::string title182(format::kTitleWidth, 'T');  // full width, no zero byte
  PackageBuilder builder;
  builder.Title(title182)
      .Information(Cp932("説明\r\n二行目"))
      .LaunchProgram("bin\\game.exe", " -update")
      .Target("Maker", "Product", "Expansion")
      .TargetExeNames("game.exe;editor.exe")
      .UninstallDisplayName(Cp932("ゲーム"))
      .DefaultInstallDir("CSIDL_PROGRAM_FILES\\Maker")
      .RequiresEdition(1)
      .Action("A_SCUT_DEL", Cp932("古いゲーム"))
      .Action("", "")
      .Action("A_UPDATEZB_INFO", "ignored")
      .File("data\\one.bin", "0123456789", 4)
      .Reserved(77)
      .Shortcut(Cp932("ゲーム"))
      .Entry("empty.txt")
      .Entry("skip.bin")
      .Chunk(9, {1, 2, 3})
      .Flags(ENTRY_SKIP_DATA | 0x20);
  // Reserved fields are set on the builder's header before Build, so they are written and must
  // read back.
  PackageHeader& expected = builder.Header();
  ASSERT_TRUE(SetFieldText(expected.reserved1, "r1"));
  ASSERT_TRUE(SetFieldText(expected.reserved2, "r2345"));
  ASSERT_TRUE(SetFieldText(expected.reserved3, "r3"));
  expected.reserved4 = 0xA1B2C3D4;
  ASSERT_EQ(Read(builder.Build()), 1);

  const PackageHeader& read = Engine().header;
  // Compares whole fixed arrays via sizeof, including bytes after the text, so it works on arrays
  // and not on pointers.
  auto same = [](const auto& a, const auto& b) { return std::string(a, sizeof a) == std::string(b, sizeof b); };
  EXPECT_TRUE(same(read.title, expected.title));
  EXPECT_EQ(FieldText(read.title), title182);
  EXPECT_TRUE(same(read.information, expected.information));
  EXPECT_TRUE(same(read.launchProgram, expected.launchProgram));
  EXPECT_TRUE(same(read.launchArguments, expected.launchArguments));
  EXPECT_TRUE(same(read.productKeyName, expected.productKeyName));
  EXPECT_TRUE(same(read.makerKeyName, expected.makerKeyName));
  EXPECT_TRUE(same(read.reserved1, expected.reserved1));
  EXPECT_TRUE(same(read.reserved2, expected.reserved2));
  EXPECT_TRUE(same(read.editionKeyName, expected.editionKeyName));
  EXPECT_TRUE(same(read.reserved3, expected.reserved3));
  EXPECT_TRUE(same(read.targetExeNames, expected.targetExeNames));
  EXPECT_TRUE(same(read.uninstallDisplayName, expected.uninstallDisplayName));
  EXPECT_TRUE(same(read.defaultInstallDir, expected.defaultInstallDir));
  EXPECT_EQ(read.reserved4, 0xA1B2C3D4u);
  EXPECT_EQ(read.requiresEdition, 1u);
  EXPECT_EQ(FieldText(read.launchArguments), " -update");

  ASSERT_EQ(read.actions.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read.actions[i].keyword, expected.actions[i].keyword);
    EXPECT_EQ(read.actions[i].argument, expected.actions[i].argument);
  }

  // The entries are compared field by field with what the builder wrote, chunk sizes included.
  const auto& written = builder.Package().entries;
  ASSERT_EQ(Engine().entries.size(), written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    const FileEntry& a = Engine().entries[i];
    const FileEntry& b = written[i].entry;
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.shortcutName, b.shortcutName);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.reserved, b.reserved);
    EXPECT_EQ(a.flags, b.flags);
    ASSERT_EQ(a.chunks.size(), b.chunks.size());
    for (std::size_t c = 0; c < a.chunks.size(); ++c) {
      EXPECT_EQ(a.chunks[c].unpackedSize, b.chunks[c].unpackedSize);
      EXPECT_EQ(a.chunks[c].storedSize, b.chunks[c].storedSize);
    }
  }
  EXPECT_EQ(Engine().entries[0].chunks.size(), 3u);  // 4 + 4 + 2
  EXPECT_EQ(Engine().entries[0].size, 10u);
  // Entry 2 is skip.bin: its size is its chunk's unpacked 9 bytes, not the 3 bytes stored.
  EXPECT_EQ(Engine().entries[2].size, 9u);
}

TEST_F(ReadPackageTest, FirstMarkerDecidesEvenWhenItLeadsNowhere) {
  const BuiltInstaller first = PackageBuilder().Title("first").File("a.txt", "x").BuildWithLayout();
  const BuiltInstaller second = PackageBuilder().Title("second").File("b.txt", "y").BuildWithLayout();
  // The first package's records sit at 200 behind a marker at 0; a second marker at 10240 points
  // at another package at 10260.
  std::vector<uint8_t> file = Relocated(first, 0, 200);
  PlaceMarker(file, 10240, 10260);
  Place(file, 10260, Records(second));
  ASSERT_EQ(Read(file), 1);
  EXPECT_EQ(FieldText(Engine().header.title), "first");

  // With the first signature zeroed the reader does not fall back to the second marker; it refuses
  // with only the damaged text.
  PutU32(file, 200, 0);  // the first package's signature
  EXPECT_EQ(Read(file), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, Msg(msg::kMaybeDamaged));
}

TEST_F(ReadPackageTest, BytesBehindTheDataAreaAreIgnored) {
  std::vector<uint8_t> bytes = OneFilePackage().bytes;
  // Trailing bytes after the data area are ignored.
  bytes.resize(bytes.size() + 1000, 0xEE);  // a signature block, say
  EXPECT_EQ(Read(bytes), 1);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ReadPackageTest, NamesThatLeaveTheirFolderAreRefusedBeforeAnythingIsWritten) {
  // Every refused name gives the settings-data error followed by the damaged text.
  const std::string refused = Msg(msg::kSettingsDataError) + Msg(msg::kMaybeDamaged);
  struct Case {
    const char* what;
    PackageBuilder package;
    bool accepted;
  } cases[] = {
      {"parent in a file name", std::move(PackageBuilder().File("..\\evil.dll", "x")), false},
      {"drive in a file name", std::move(PackageBuilder().File("C:\\Windows\\evil.dll", "x")), false},
      {"server in a file name", std::move(PackageBuilder().File("\\\\server\\share\\x", "x")), false},
      {"empty file name", std::move(PackageBuilder().File("", "x")), false},
      {"parent in a shortcut", std::move(PackageBuilder().File("a.exe", "x").Shortcut("..\\..\\Startup\\a")), false},
      {"parent in a shortcut to delete", std::move(PackageBuilder().Action("A_SCUT_DEL", "../x").File("a.txt", "x")),
       false},
      {"trail byte 0x5C in a name",
       std::move(PackageBuilder().File(Cp932("ソフト\\データ.bin"), "x").Shortcut(Cp932("ソフト"))), true},
  };
  // Each builder builds its package and reads it; an accepted one shows no box.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.package.Build()), c.accepted ? 1 : 0);
    if (c.accepted) {
      EXPECT_TRUE(Boxes().empty());
    } else {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].text, refused);
    }
  }
}

// Markers count only at multiples of 4 with their 20 bytes inside one 10240-byte block: 10220+20
// ends at 10240 and is found, 10224 crosses it, and 20476+20=20496 crosses 20480.
TEST(FindPackageHeader, OnlyAlignedMarkersWithinOneBlockAreFound) {
  struct Case {
    std::size_t markerOffset;
    std::size_t fileSize;
    uint32_t expected;
  } cases[] = {
      {0, 30000, 0x12345},     {2, 30000, 0},      // not a multiple of 4
      {10220, 30000, 0x12345},                     // its 20 bytes end exactly at the block end
      {10224, 30000, 0},                           // straddles the first block boundary
      {10240, 30000, 0x12345}, {20476, 30000, 0},  // straddles the second
      {29980, 29998, 0},                           // the file ends inside the header offset
      {29976, 29996, 0x12345},                     // ... or right after it, in a short last block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markerOffset);
    std::vector<uint8_t> bytes(c.fileSize);
    PlaceMarker(bytes, c.markerOffset, 0x12345);
    // Trims the growth Place made, so the file ends where the case says; for 29980 the offset is
    // cut off by the file's end.
    bytes.resize(c.fileSize);
    OpenedBytes opened(bytes);
    // 0 means no marker was found, so finding one returns the stored 0x12345.
    EXPECT_EQ(FindPackageHeader(*opened.file), c.expected);
  }
}

// A 4-byte count followed by that many bytes; the text stops at the first zero or at the count.
TEST(ReadCountedString, TextEndsAtTheFirstZeroOrTheCount) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool ok;
    std::string text;
  } cases[] = {
      {{0, 0, 0, 0}, true, ""},
      {{1, 0, 0, 0, 0}, true, ""},
      {{3, 0, 0, 0, 'a', 'b', 0}, true, "ab"},
      {{3, 0, 0, 0, 'a', 'b', 'c'}, true, "abc"},
      {{4, 0, 0, 0, 'a', 0, 'b', 'c'}, true, "a"},
      {{5, 0, 0, 0, 'a', 'b', 'c'}, false, "kept"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false, "kept"},
      {{3, 0}, false, "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    OpenedBytes opened(c.bytes);
    File& file = *opened.file;
    // "kept" reveals whether a failed read touched the text; each failing case expects it
    // unchanged.
    std::string text = "kept";
    EXPECT_EQ(ReadCountedString(file, text), c.ok);
    EXPECT_EQ(text, c.text);
    if (!c.ok) {
      uint64_t position = 0;
      ASSERT_TRUE(file.Position(position));
      // A failed read leaves the file at its end, as the message says.
      EXPECT_EQ(position, c.bytes.size()) << "a failed string leaves the file at its end";
    }
  }
}

TEST(ReadPackageHeader, ShortHeaderBlockKeepsZerosAndAnEntryOfNoChunksReads) {
  std::vector<uint8_t> bytes;
  PutU32(bytes, 0, format::kSignature);
  PutU32(bytes, 4, format::kVersion);
  // The header ends two bytes into the title; the read still succeeds, with the rest zeroed and no
  // actions.
  Place(bytes, 8, ToBytes("Ti"));  // the file ends two bytes into the title
  OpenedBytes opened(bytes);
  PackageHeader header;
  ASSERT_TRUE(ReadPackageHeader(*opened.file, header));
  EXPECT_EQ(FieldText(header.title), "Ti");
  EXPECT_EQ(header.requiresEdition, 0u);
  EXPECT_TRUE(header.actions.empty());

  // Name length 1 with "\0", shortcut length 1 with "\0", then a chunk count of 0.
  std::vector<uint8_t> entryBytes = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};  // "", "", no chunks
  entryBytes.resize(entryBytes.size() + 12, 0);                                  // size, reserved, flags
  FileEntry entry;
  // The temporary OpenedBytes lives until the end of the full expression, so its file stays open
  // during the call.
  EXPECT_TRUE(ReadFileEntry(*OpenedBytes(entryBytes).file, entry));
  EXPECT_TRUE(entry.name.empty());
  EXPECT_TRUE(entry.chunks.empty());
  // With 11 of the 12 trailing bytes, the entry read fails.
  entryBytes.pop_back();  // flags one byte short
  FileEntry shortEntry;
  EXPECT_FALSE(ReadFileEntry(*OpenedBytes(entryBytes).file, shortEntry));
}

}  // namespace
