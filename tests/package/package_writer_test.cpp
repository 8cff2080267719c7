// The package writer's layout: where the marker goes, what it refuses, and the
// bytes of the records it writes.
#include "package/package_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "fakes/package_builder.h"
#include "package/format.h"

namespace {
// Rebuilds the expected marker byte by byte from format::MarkerByte, so tests can search the
// output for it.
std::vector<uint8_t> Marker() {
  std::vector<uint8_t> marker(format::kMarkerSize);
  for (std::size_t i = 0; i < marker.size(); ++i) marker[i] = uint8_t(format::MarkerByte(i));
  return marker;
}

// Counts every occurrence, overlapping ones included, by restarting the search one byte past each
// match.
std::size_t CountMarkers(const std::vector<uint8_t>& bytes) {
  const std::vector<uint8_t> marker = Marker();
  std::size_t count = 0;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), marker.begin(), marker.end())) != bytes.end();
       ++it) {
    ++count;
  }
  return count;
}

TEST(PackageMarker, IsTheSeedsHalvesSwappedTwice) {
  const std::vector<uint8_t> marker = Marker();
  // The expected marker is the same eight characters twice, sixteen bytes in all.
  EXPECT_EQ(std::string(marker.begin(), marker.end()), std::string("2IDKOVAT") + "2IDKOVAT");
}

// The stub size is rounded up to a multiple of 4. If fewer than 20 bytes would remain before the
// next 10240 boundary, the offset moves to that boundary: 10221 rounds to 10224, leaving 16, so
// 10240; 10217 gives 10220, leaving exactly 20. A stub of 2^32 bytes throws length_error.
TEST(MarkerOffsetAfter, AlignedAndWithinOneSearchBlock) {
  const std::pair<uint64_t, uint32_t> cases[] = {
      {0, 0},         {1, 4},         {4, 4},         {10217, 10220}, {10220, 10220},
      {10221, 10240}, {10237, 10240}, {10240, 10240}, {20477, 20480}, {20457, 20460},
  };
  for (const auto& [stubSize, expected] : cases) EXPECT_EQ(MarkerOffsetAfter(stubSize), expected) << stubSize;
  EXPECT_THROW((void)MarkerOffsetAfter(0x100000000ull), std::length_error);
}

TEST(WriteInstaller, LaysOutStubPaddingMarkerAndHeader) {
  // A 10230-byte stub rounds to 10232, which leaves only 8 bytes before 10240, so the marker goes
  // at 10240 with zero padding after the stub.
  std::vector<uint8_t> stub(10230, 0x90);
  PackageToWrite package;
  package.header.actions.push_back({"AB", ""});
  const std::vector<uint8_t> out = WriteInstaller(stub, package);

  const uint32_t m = 10240;
  ASSERT_GT(out.size(), m + 20 + 8 + format::kHeaderBlockSize);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + 10230, out.begin() + m, [](uint8_t b) { return b == 0; }));
  const std::vector<uint8_t> marker = Marker();
  EXPECT_TRUE(std::equal(marker.begin(), marker.end(), out.begin() + m));
  // The 32-bit value after the 16-byte marker points at m + 20, where signature and version begin.
  // The fixed header block follows them, and then the action count.
  EXPECT_EQ(format::LoadU32(&out[m + 16]), m + 20);
  EXPECT_EQ(format::LoadU32(&out[m + 20]), format::kSignature);
  EXPECT_EQ(format::LoadU32(&out[m + 24]), format::kVersion);
  const std::size_t actions = m + 20 + 8 + format::kHeaderBlockSize;
  EXPECT_EQ(format::LoadU32(&out[actions]), 1u);
  // Counted strings carry their terminating zero: L = n + 1.
  const std::vector<uint8_t> pair = {3, 0, 0, 0, 'A', 'B', 0, 1, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(pair.begin(), pair.end(), out.begin() + std::ptrdiff_t(actions + 4)));
  EXPECT_EQ(format::LoadU32(&out[actions + 4 + pair.size()]), 0u);  // no entries
  EXPECT_EQ(out.size(), actions + 4 + pair.size() + 4);
  // A single marker in the output shows the header and records never repeat its bytes.
  EXPECT_EQ(CountMarkers(out), 1u);
}

// A stub already holding the marker anywhere, here at offset 33, is refused with invalid_argument.
// So is an entry whose chunk record has 3 bytes of data that do not match it, and the same entry
// with no chunk data at all.
TEST(WriteInstaller, RefusesAStubHoldingTheMarkerAndMismatchedChunks) {
  std::vector<uint8_t> stub(100, 0);
  const std::vector<uint8_t> marker = Marker();
  std::copy(marker.begin(), marker.end(), stub.begin() + 33);
  EXPECT_THROW((void)WriteInstaller(stub, PackageToWrite{}), std::invalid_argument);

  PackageToWrite package;
  EntryToWrite item;
  item.entry.chunks.push_back({5, 4});
  item.chunkData.push_back({1, 2, 3});
  package.entries.push_back(item);
  EXPECT_THROW((void)WriteInstaller({}, package), std::invalid_argument);
  package.entries[0].chunkData.clear();
  EXPECT_THROW((void)WriteInstaller({}, package), std::invalid_argument);
}

// The callback gets stub, padding and records as three pieces, then each chunk alone. The
// 100000-byte file in 30000-byte chunks makes four chunks and "hi" makes one, so there are 3 + 5
// pieces. The fourth piece is the first 30000-byte chunk, and the last is the 2-byte "hi".
TEST(WriteInstallerTo, StreamsTheSameBytesWithChunksPassedThrough) {
  const std::string big(100000, 'z');
  const PackageToWrite package = PackageBuilder().File("a.bin", big, 30000).File("b.txt", "hi").Package();
  const std::vector<uint8_t> stub(301, 1);
  std::vector<uint8_t> streamed;
  std::vector<std::size_t> pieces;
  WriteInstallerTo(stub, package, [&](const uint8_t* data, size_t size) {
    streamed.insert(streamed.end(), data, data + size);
    pieces.push_back(size);
  });
  EXPECT_EQ(streamed, WriteInstaller(stub, package));
  // Stub, padding, records, then every chunk on its own.
  ASSERT_EQ(pieces.size(), 3u + 5u);
  EXPECT_EQ(pieces[3], 30000u);
  EXPECT_EQ(pieces.back(), 2u);
}
}  // namespace
