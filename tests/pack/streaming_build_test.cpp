// The build streams: records first, chunks behind them in file order as they
// are packed, the stored sizes filled in at the end. The bytes must be those
// the package writer makes from the whole package in memory, for any number
// of threads, and a source that changes while being read is refused.
#include <gtest/gtest.h>

#include "pack_fixture.h"
#include "package/package_writer.h"
#include "tools/pack/installer_layout.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/packing_pipeline.h"
#include "tools/pack/parallel_compress.h"

namespace {
using namespace pack_test;

TEST(InstallerLayoutTest, PrefixWithStoredSizesIsWhatTheWriterWrites) {
  std::mt19937 random(7);
  PackageToWrite package;
  ASSERT_TRUE(SetFieldText(package.header.title, "layout"));
  package.header.actions.push_back({"A_SCUT_DEL", "old"});
  // Entries with 0 to 4 chunks, sizes that vary in every byte of their fields.
  for (int i = 0; i < 40; ++i) {
    EntryToWrite item;
    item.entry.name = "dir\\file" + std::to_string(i) + ".bin";
    if (i % 7 == 0) item.entry.shortcutName = "short" + std::to_string(i);
    item.entry.flags = i % 7 == 0 ? ENTRY_MAKE_SHORTCUT : 0;
    for (unsigned c = 0; c < random() % 5; ++c) {
      const uint32_t stored = 1 + random() % 700;
      item.entry.chunks.push_back({stored + static_cast<uint32_t>(random() % 70000), stored});
      item.chunkData.push_back(RandomBytes(stored, random()));
      item.entry.size += item.entry.chunks.back().unpackedSize;
    }
    package.entries.push_back(std::move(item));
  }
  const Bytes stub = StubBytes();
  std::vector<FileEntry> entries;
  for (const EntryToWrite& item : package.entries) entries.push_back(item.entry);
  InstallerLayout layout(stub, package.header, entries);
  Bytes streamed = layout.Prefix();
  std::size_t index = 0;
  for (const EntryToWrite& item : package.entries) {
    for (const Bytes& chunk : item.chunkData) {
      layout.SetStoredSize(index++, static_cast<uint32_t>(chunk.size()));
      streamed.insert(streamed.end(), chunk.begin(), chunk.end());
    }
  }
  EXPECT_EQ(index, layout.ChunkCount());
  Bytes records = layout.Prefix();
  std::copy(records.begin(), records.end(), streamed.begin());
  EXPECT_EQ(streamed, WriteInstaller(stub, package));
}

class PackingPipelineTest : public ::testing::Test {
 protected:
  // Sources of many sizes around the chunk size, empty ones among them.
  PackingPipelineTest() {
    for (std::size_t i = 0; i < 30; ++i) {
      const std::size_t size = (i * 977) % 5000;
      const fs::path path = folder_ / ("s" + std::to_string(i));
      WriteBytes(path, i % 2 ? ProseBytes(size, i) : RandomBytes(size, i));
      sources_.push_back({path.string(), size, "m.toml:" + std::to_string(i)});
    }
  }

  static constexpr uint32_t kChunk = 1024;
  TempFolder folder_;
  std::vector<SourceToRead> sources_;
};

TEST_F(PackingPipelineTest, ChunksComeBackInFileOrderWhateverTheThreads) {
  std::vector<PackedChunk> expected;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const Bytes bytes = ReadBytes(sources_[i].path);
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
      const std::span<const uint8_t> chunk(bytes.data() + at, std::min<std::size_t>(kChunk, bytes.size() - at));
      expected.push_back({i, static_cast<uint32_t>(chunk.size()), CompressChunk(chunk, CompressionLevel::Normal)});
    }
  }
  for (unsigned threads : {1u, 2u, 5u}) {
    PackingPipeline pipeline(sources_, kChunk, CompressionLevel::Normal, threads);
    std::size_t index = 0;
    for (PackedChunk chunk; pipeline.Next(chunk); ++index) {
      ASSERT_LT(index, expected.size());
      EXPECT_EQ(chunk.source, expected[index].source) << threads << " threads, chunk " << index;
      EXPECT_EQ(chunk.unpackedSize, expected[index].unpackedSize);
      EXPECT_EQ(chunk.stored, expected[index].stored);
    }
    EXPECT_EQ(index, expected.size()) << threads << " threads";
  }
}

TEST_F(PackingPipelineTest, ASourceThatChangedIsRefusedByItsManifestLine) {
  for (const int64_t change : {-1, +1}) {
    std::vector<SourceToRead> sources = sources_;
    sources[5].size += change;
    PackingPipeline pipeline(sources, kChunk, CompressionLevel::Store, 2);
    std::string line = "(read)";
    try {
      for (PackedChunk chunk; pipeline.Next(chunk);) {
      }
    } catch (const PackError& error) {
      line = error.what();
    }
    EXPECT_NE(line.find("m.toml:5: \"" + sources[5].path + "\" changed while being read"), std::string::npos)
        << change << ": " << line;
  }
}

TEST_F(PackingPipelineTest, StoppingEarlyJoinsEveryThread) {
  PackingPipeline pipeline(sources_, kChunk, CompressionLevel::Best, 3);
  PackedChunk chunk;
  ASSERT_TRUE(pipeline.Next(chunk));
  // The destructor stops the reader and packers while chunks are still in flight.
}
}  // namespace
