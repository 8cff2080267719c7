// verify and extract on damaged and hostile installers: the first damage is
// named with its file offset, refusals of the installer's reader come through
// as one line, and extraction never writes outside its folder.
#include <gtest/gtest.h>

#include <sstream>

#include "fakes/package_builder.h"
#include "fakes/test_text.h"
#include "pack_fixture.h"
#include "package/format.h"
#include "tools/pack/build_command.h"
#include "tools/pack/data_area_reader.h"
#include "tools/pack/extract_command.h"
#include "tools/pack/installer_file.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/package_damage.h"
#include "tools/pack/stream_encoder.h"
#include "tools/pack/verify_command.h"

namespace {
using namespace pack_test;

// Each test gets a freshly built installer of three prose files plus the file offset where each
// entry's packed chunk begins, so a case can damage one chosen chunk and check the offset the
// report names.
class VerifyTest : public ::testing::Test {
 protected:
  // An installer of three packed files, one chunk each.
  VerifyTest() {
    WriteBytes(folder_ / "stub.exe", StubBytes());
    WriteBytes(folder_ / "src/a.txt", ProseBytes(3000, 1));
    WriteBytes(folder_ / "src/b.txt", ProseBytes(3000, 2));
    WriteBytes(folder_ / "src/c.txt", ProseBytes(3000, 3));
    WriteText(folder_ / "manifest.toml", "[header]\ntitle = \"検証\"\n[[files]]\nfolder = \"src\"\n");
    std::ostringstream out, notes;
    // The build's report and note streams are collected and ignored; the test uses only the
    // installer written to good.exe.
    RunBuild({folder_ / "manifest.toml", folder_ / "stub.exe", folder_ / "good.exe", std::nullopt, 1}, out, progress_,
             notes);
    good_ = ReadBytes(folder_ / "good.exe");
    // The installer is opened with code page 932 so the Japanese title in the manifest reads back
    // as written.
    const auto installer = InstallerFile::Open((folder_ / "good.exe").string(), 932);
    // Chunks follow one another from dataStart in entry order, so each start is the previous start
    // plus the previous chunk's stored size; if dataStart were 5000 and a.txt's chunk stored 1200
    // bytes, b.txt's chunk would start at 6200. Only chunks[0] is read, which relies on every
    // source fitting in one chunk.
    uint64_t offset = installer->Package().dataStart;
    for (const FileEntry& entry : installer->Package().entries) {
      chunkOffsets_.push_back(offset);
      offset += entry.chunks[0].storedSize;
    }
  }

  // The error line of verify on these bytes, or "(sound)".
  std::string VerifyLine(const Bytes& bytes) {
    // Every call overwrites test.exe. Only PackError is turned into a string; any other exception
    // leaves the helper and fails the test.
    WriteBytes(folder_ / "test.exe", bytes);
    std::ostringstream out;
    try {
      RunVerify({(folder_ / "test.exe").string(), std::nullopt}, out, progress_);
    } catch (const PackError& error) {
      return error.what();
    }
    return "(sound)";
  }

  TempFolder folder_;
  ProgressReporter progress_;
  Bytes good_;
  std::vector<uint64_t> chunkOffsets_;
};

// Each string in expected is a fragment that must appear somewhere in the error line; their order
// is not checked.
struct DamageCase {
  const char* what;
  std::function<void(Bytes&)> damage;
  std::vector<std::string> expected;
};

TEST_F(VerifyTest, TheFirstDamageIsReportedWithItsOffset) {
  ASSERT_EQ(VerifyLine(good_), "(sound)");
  // These are the starts of b.txt's and c.txt's chunks, which the messages call entries 2 and 3
  // because they count from 1.
  const uint64_t second = chunkOffsets_[1];
  const uint64_t third = chunkOffsets_[2];
  const std::vector<DamageCase> cases = {
      {"a stream that runs past its decoded size",
       [&](Bytes& b) { format::StoreU32(&b[second + 4], format::LoadU32(&b[second + 4]) - 1); },
       {"damaged at " + HexOffset(second), "entry 2 \"b.txt\", chunk 1", "the packed stream is corrupt"}},
      {"a stream whose length field is wrong",
       [&](Bytes& b) { b[second + 8] ^= 0x01; },
       {"damaged at " + HexOffset(second), "corrupt"}},
      {"a packed chunk without the stream magic",
       [&](Bytes& b) { b[third] = 'X'; },
       {"damaged at " + HexOffset(third), "entry 3 \"c.txt\"", "holds no packed stream"}},
      {"the first of two damages decides",
       [&](Bytes& b) {
         // The later chunk is damaged first, so the order of the edits cannot be what decides; the
         // report must name the chunk that comes first in the file.
         b[third] = 'X';
         b[second] = 'X';
       },
       {"damaged at " + HexOffset(second)}},
      {"a file cut inside its data area",
       [&](Bytes& b) { b.resize(third + 10); },
       {"サイズデータエラー", "at " + HexOffset(third), "entry 3", "past the end of the file"}},
      {"no package at all", [&](Bytes& b) { b.resize(2000); }, {"データエラー", "no package marker"}},
  };
  for (const DamageCase& c : cases) {
    Bytes bytes = good_;
    c.damage(bytes);
    const std::string line = VerifyLine(bytes);
    for (const std::string& part : c.expected) EXPECT_NE(line.find(part), std::string::npos) << c.what << ": " << line;
    // Every refusal, including one passed up from the installer's reader with its location added,
    // must stay a single line.
    EXPECT_EQ(line.find('\n'), std::string::npos) << c.what;
  }
}

TEST_F(VerifyTest, TableDamageFoundByTheReaderIsLocated) {
  // BuildWithLayout also reports where fields sit, so the entry count can be overwritten in place.
  const BuiltInstaller zeroEntries = PackageBuilder().Title("T").File("a.txt", "abc").BuildWithLayout();
  Bytes noEntries = zeroEntries.bytes;
  // Zeroing the count makes the reader refuse with its settings-data text, and verify adds the
  // count field's own offset.
  format::StoreU32(&noEntries[zeroEntries.entryCountOffset], 0);
  const std::string line = VerifyLine(noEntries);
  EXPECT_NE(line.find("設定データエラー"), std::string::npos) << line;
  EXPECT_NE(line.find("at " + HexOffset(zeroEntries.entryCountOffset) + ": the entry count is 0"), std::string::npos)
      << line;

  // A name whose first component is a parent step is refused by verify itself, before any
  // extraction is tried.
  const std::string hostile = VerifyLine(PackageBuilder().Title("T").File("..\\evil.txt", "abc").Build());
  EXPECT_NE(hostile.find("would be written outside the install folder"), std::string::npos) << hostile;
}

TEST_F(VerifyTest, SizesThatDisagreeAreDamage) {
  // k.ini carries a 3-byte chunk while Size(0) sets its total to 0, a mismatch verify must report.
  const std::string keptWithData = VerifyLine(
      PackageBuilder().Title("T").File("a.txt", "abc").Entry("k.ini").Chunk(3, ToBytes("xyz")).Size(0).Build());
  EXPECT_NE(keptWithData.find("entry 2 \"k.ini\": an entry of size 0 occupies 3 bytes"), std::string::npos)
      << keptWithData;

  const Bytes twelve = ProseBytes(12, 7);
  const std::string otherSize =
      VerifyLine(PackageBuilder()
                     .Title("T")
                     .Entry("p.bin")
                     .Chunk(10, EncodeStream(twelve.data(), twelve.size(), CompressionLevel::Normal))
                     .Build());
  EXPECT_NE(otherSize.find("entry 1 \"p.bin\", chunk 1: the packed stream decodes to 12 bytes, the table says 10"),
            std::string::npos)
      << otherSize;

  // Size(5) replaces a.txt's total while its single chunk holds the 3 bytes of "abc".
  const std::string wrongTotal = VerifyLine(PackageBuilder().Title("T").File("a.txt", "abc").Size(5).Build());
  EXPECT_NE(wrongTotal.find("its size is 5 bytes but its chunks hold 3"), std::string::npos) << wrongTotal;
}

TEST_F(VerifyTest, ExtractionStopsAtDamageWithoutAPartialFile) {
  Bytes bytes = good_;
  // Damaging b.txt's chunk lets a.txt extract in full; extraction then throws, and the tree shows
  // no partial b.txt.
  bytes[chunkOffsets_[1]] = 'X';
  WriteBytes(folder_ / "test.exe", bytes);
  std::ostringstream out;
  EXPECT_THROW(RunExtract({(folder_ / "test.exe").string(), folder_ / "out", std::nullopt}, out, progress_), PackError);
  EXPECT_EQ(TreeContents(folder_ / "out"),
            (std::vector<std::pair<std::string, Bytes>>{{"a.txt", ReadBytes(folder_ / "src/a.txt")}}));
}

TEST_F(VerifyTest, ExtractionNeverWritesOutsideItsFolder) {
  // The two parent steps climb above both out/inner and out, so the check looks at out/evil.txt,
  // where a lax extractor would have written.
  WriteBytes(folder_ / "hostile.exe", PackageBuilder().Title("T").File("sub\\..\\..\\evil.txt", "abc").Build());
  std::ostringstream out;
  EXPECT_THROW(RunExtract({(folder_ / "hostile.exe").string(), folder_ / "out/inner", std::nullopt}, out, progress_),
               PackError);
  EXPECT_FALSE(fs::exists(folder_ / "out/evil.txt"));

  // A link planted inside the folder does not lead the files out of it.
  fs::create_directories(folder_ / "outside");
  fs::create_directories(folder_ / "linked");
  // linked/data is a directory link to outside, so writing data\x.txt under linked would land in
  // outside if the link were followed.
  fs::create_directory_symlink(folder_ / "outside", folder_ / "linked/data");
  WriteBytes(folder_ / "linking.exe", PackageBuilder().Title("T").File("data\\x.txt", "abc").Build());
  // The lambda is called at once and returns either outcome as a string, so a failed expectation
  // prints what actually happened.
  const auto refusal = [&] {
    try {
      RunExtract({(folder_ / "linking.exe").string(), folder_ / "linked", std::nullopt}, out, progress_);
    } catch (const PackError& error) {
      return std::string(error.what());
    }
    return std::string("(extracted)");
  }();
  EXPECT_NE(refusal.find("symbolic link"), std::string::npos) << refusal;
  // outside still being empty shows nothing went through the link.
  EXPECT_TRUE(fs::is_empty(folder_ / "outside"));
}
}  // namespace
