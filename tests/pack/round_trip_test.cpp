// build -> verify -> extract on a tree with Shift-JIS and Big5 names (trail
// bytes of 0x5C among them): the extracted files equal the sources byte for
// byte, and the package holds stored, packed, skipped, kept and empty entries
// and a file of several chunks as the manifest asked.
#include <gtest/gtest.h>

#include <sstream>

#include "fakes/test_text.h"
#include "pack_fixture.h"
#include "tools/pack/build_command.h"
#include "tools/pack/extract_command.h"
#include "tools/pack/installer_file.h"
#include "tools/pack/list_command.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/verify_command.h"

namespace {
using namespace pack_test;

// The source names include characters whose second CP932 byte is 0x5C. The manifest sets code page
// 932 and 1 KiB chunks, and has three items: the whole src folder, a renamed debug file with
// skipData and a shortcut, and a name-only entry with keepWhenPresent and no source.
class RoundTripTest : public ::testing::Test {
 protected:
  RoundTripTest() {
    WriteBytes(folder_ / "stub.exe", StubBytes());
    // 表 is 0x95 0x5C and ソ is 0x83 0x5C in code page 932.
    WriteBytes(folder_ / "src/表示/設定.txt", ProseBytes(1500, 1));
    WriteBytes(folder_ / "src/ソフト.bin", RandomBytes(900, 2));
    // 5 * 1024 + 300 = 5420 bytes give five full chunks and a last one of 300 bytes, six in all.
    WriteBytes(folder_ / "src/maps/big.txt", ProseBytes(5 * 1024 + 300, 3));
    // Exactly 2048 bytes must give two chunks and no trailing empty one.
    WriteBytes(folder_ / "src/maps/exact.bin", RandomBytes(2 * 1024, 6));
    WriteBytes(folder_ / "src/empty.txt", {});
    WriteBytes(folder_ / "extras/debug.txt", ProseBytes(700, 4));
    WriteText(folder_ / "manifest.toml", R"(
codePage = 932
chunkSize = "1 KiB"
[header]
title = "往復テスト"
information = "表示の確認"
[[files]]
folder = "src"
[[files]]
source = "extras/debug.txt"
name = "docs/デバッグ.txt"
skipData = true
shortcut = "デバッグ"
[[files]]
name = "save/options.ini"
keepWhenPresent = true
)");
  }

  BuildOptions Options(const std::string& output) const {
    BuildOptions options;
    options.manifestPath = folder_ / "manifest.toml";
    options.stubPath = folder_ / "stub.exe";
    options.outputPath = folder_ / output;
    return options;
  }

  // Options are taken by value, so a caller's changes reach only this build. The command's output
  // and notes streams are dropped.
  fs::path Build(BuildOptions options) {
    std::ostringstream out, notes;
    RunBuild(options, out, progress_, notes);
    return options.outputPath;
  }

  void Verify(const fs::path& installer) {
    std::ostringstream out;
    RunVerify({installer.string(), std::nullopt}, out, progress_);
    // Only the presence of the word "sound" in verify's report is checked.
    EXPECT_NE(out.str().find("sound"), std::string::npos) << out.str();
  }

  fs::path Extract(const fs::path& installer, const std::string& into) {
    std::ostringstream out;
    RunExtract({installer.string(), folder_ / into, std::nullopt}, out, progress_);
    return folder_ / into;
  }

  TempFolder folder_;
  // A default-constructed reporter draws nothing during the commands.
  ProgressReporter progress_;
};

// Names are compared byte for byte as stored, so callers pass code-page bytes and backslash
// separators, as in Cp932("表示\\設定.txt"). A missing entry throws, which fails the test.
const FileEntry& EntryNamed(const InstallerFile& installer, const std::string& name) {
  for (const FileEntry& entry : installer.Package().entries)
    if (entry.name == name) return entry;
  throw std::runtime_error("no entry " + name);
}

TEST_F(RoundTripTest, ExtractGivesBackEveryFileByteForByte) {
  const fs::path installer = Build(Options("update.exe"));
  Verify(installer);
  const fs::path extracted = Extract(installer, "out");

  // The expected list is the src tree plus the renamed skipData file with its full bytes plus an
  // empty options.ini. It is sorted again because TreeContents returns sorted pairs and the two
  // extra pairs were appended out of order.
  auto expected = TreeContents(folder_ / "src");
  expected.emplace_back("docs/デバッグ.txt", ReadBytes(folder_ / "extras/debug.txt"));
  expected.emplace_back("save/options.ini", Bytes{});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TreeContents(extracted), expected);
}

TEST_F(RoundTripTest, EntriesAreStoredPackedSkippedKeptAndChunkedAsAsked) {
  const fs::path path = Build(Options("update.exe"));
  const auto installer = InstallerFile::Open(path.string(), std::nullopt);
  EXPECT_EQ(installer->CodePageNumber(), 932u);
  EXPECT_EQ(FieldText(installer->Package().header.title), Cp932("往復テスト"));

  // 900 random bytes fit in one 1 KiB chunk and cannot be packed smaller.
  const FileEntry& random = EntryNamed(*installer, Cp932("ソフト.bin"));
  ASSERT_EQ(random.chunks.size(), 1u);
  EXPECT_EQ(random.chunks[0].storedSize, random.chunks[0].unpackedSize) << "incompressible data is stored";

  const FileEntry& prose = EntryNamed(*installer, Cp932("表示\\設定.txt"));
  ASSERT_EQ(prose.chunks.size(), 2u);
  EXPECT_LT(StoredBytes(prose), prose.size) << "text is packed";

  // ASCII names need no Cp932 conversion, only backslash separators.
  const FileEntry& big = EntryNamed(*installer, "maps\\big.txt");
  EXPECT_EQ(big.chunks.size(), 6u);
  EXPECT_EQ(big.size, 5u * 1024 + 300);
  EXPECT_EQ(big.chunks.back().unpackedSize, 300u);
  EXPECT_EQ(EntryNamed(*installer, "maps\\exact.bin").chunks.size(), 2u) << "no empty chunk after a whole one";

  const FileEntry& empty = EntryNamed(*installer, "empty.txt");
  EXPECT_EQ(empty.size, 0u);
  EXPECT_TRUE(empty.chunks.empty());

  const FileEntry& skipped = EntryNamed(*installer, Cp932("docs\\デバッグ.txt"));
  // The flags must be exactly these two bits. The keepWhenPresent entry below is checked only for
  // size 0 and having no chunks.
  EXPECT_EQ(skipped.flags, ENTRY_SKIP_DATA | ENTRY_MAKE_SHORTCUT);
  EXPECT_EQ(skipped.shortcutName, Cp932("デバッグ"));
  EXPECT_EQ(skipped.size, 700u) << "a skipped entry still carries its data";

  const FileEntry& kept = EntryNamed(*installer, "save\\options.ini");
  EXPECT_EQ(kept.size, 0u);
  EXPECT_TRUE(kept.chunks.empty());
}

// Best must be no larger than Normal on the same tree, and its output must still verify and
// extract.
TEST_F(RoundTripTest, BestLevelOutputDecodesWithTheInstallersDecoder) {
  BuildOptions best = Options("best.exe");
  best.level = CompressionLevel::Best;
  const fs::path installer = Build(best);
  const fs::path normal = Build(Options("normal.exe"));
  EXPECT_LE(fs::file_size(installer), fs::file_size(normal));
  Verify(installer);  // decodes every packed chunk with DecodeStream and checks its size
  const fs::path extracted = Extract(installer, "best");
  EXPECT_EQ(ReadBytes(extracted / "maps/big.txt"), ReadBytes(folder_ / "src/maps/big.txt"));
}

// For each level, the file built with one thread must equal the file built with four, byte for
// byte. The two builds write different names, so both files exist when they are compared.
TEST_F(RoundTripTest, ParallelOutputIsIdenticalToSerial) {
  for (CompressionLevel level : {CompressionLevel::Normal, CompressionLevel::Best}) {
    BuildOptions serial = Options("serial.exe");
    serial.level = level;
    serial.threads = 1;
    BuildOptions parallel = Options("parallel.exe");
    parallel.level = level;
    parallel.threads = 4;
    EXPECT_EQ(ReadBytes(Build(serial)), ReadBytes(Build(parallel)));
  }
}

TEST_F(RoundTripTest, StoreLevelKeepsEveryChunkAsItIs) {
  BuildOptions store = Options("store.exe");
  store.level = CompressionLevel::Store;
  // The code page is passed explicitly here instead of std::nullopt.
  const auto installer = InstallerFile::Open(Build(store).string(), 932);
  for (const FileEntry& entry : installer->Package().entries)
    for (const ChunkRecord& chunk : entry.chunks) EXPECT_EQ(chunk.storedSize, chunk.unpackedSize);
}

TEST_F(RoundTripTest, TraditionalChineseNamesRoundTripInCodePage950) {
  // 許 is 0xB3 0x5C in Big5.
  WriteBytes(folder_ / "big5/許可/說明.txt", ProseBytes(800, 5));
  // The manifest is replaced with one that uses code page 950 and packs only the big5 folder.
  WriteText(folder_ / "manifest.toml", R"(
codePage = 950
[header]
title = "資料更新"
[[files]]
folder = "big5"
)");
  const fs::path installer = Build(Options("big5.exe"));
  std::ostringstream listing;
  // No code page is given, so the listing must report 950 itself.
  RunList({installer.string(), std::nullopt, false}, listing);
  EXPECT_NE(listing.str().find("code page 950"), std::string::npos) << "950 is tried when 932 cannot decode";
  EXPECT_NE(listing.str().find("許可\\說明.txt"), std::string::npos) << listing.str();
  const fs::path extracted = Extract(installer, "big5-out");
  EXPECT_EQ(ReadBytes(extracted / "許可/說明.txt"), ReadBytes(folder_ / "big5/許可/說明.txt"));
}

// The lambda returns the PackError message, or "(built)" when the build goes through. The output
// may not be the stub, the manifest, a source file, or a symlink to the stub, and the stub's bytes
// must be unchanged afterwards.
TEST_F(RoundTripTest, OutputNeverReplacesItsOwnInputs) {
  const auto refusal = [&](const fs::path& output) -> std::string {
    BuildOptions options = Options("x");
    options.outputPath = output;
    try {
      Build(options);
    } catch (const PackError& error) {
      return error.what();
    }
    return "(built)";
  };
  const Bytes stub = ReadBytes(folder_ / "stub.exe");
  EXPECT_NE(refusal(folder_ / "stub.exe").find("replace the stub"), std::string::npos);
  EXPECT_NE(refusal(folder_ / "manifest.toml").find("replace the manifest"), std::string::npos);
  EXPECT_NE(refusal(folder_ / "src/empty.txt").find("replace the source"), std::string::npos);
  // The same file under another name is refused as well.
  fs::create_symlink(folder_ / "stub.exe", folder_ / "alias.exe");
  EXPECT_NE(refusal(folder_ / "alias.exe").find("replace the stub"), std::string::npos);
  EXPECT_EQ(ReadBytes(folder_ / "stub.exe"), stub);
}

TEST_F(RoundTripTest, AFailedBuildLeavesNoFileBehind) {
  // A stub that already carries a package is refused before anything is written.
  const fs::path first = Build(Options("first.exe"));
  BuildOptions again = Options("second.exe");
  again.stubPath = first;
  // first.exe already carries a package, so using it as the stub must throw.
  EXPECT_THROW(Build(again), PackError);
  // No name containing ".second.exe" may remain beside the output.
  for (const auto& item : fs::directory_iterator(folder_.Path()))
    EXPECT_EQ(item.path().filename().string().find(".second.exe"), std::string::npos) << item.path();
  EXPECT_FALSE(fs::exists(folder_ / "second.exe"));
}

// The second build into the same name, after empty.txt grows to 100 bytes, must change the file
// and still verify.
TEST_F(RoundTripTest, RebuildingReplacesTheOutputWhole) {
  const fs::path output = Build(Options("update.exe"));
  const Bytes before = ReadBytes(output);
  WriteBytes(folder_ / "src/empty.txt", ProseBytes(100, 9));
  Build(Options("update.exe"));
  EXPECT_NE(ReadBytes(output), before);
  Verify(output);
}
}  // namespace
