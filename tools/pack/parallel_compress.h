// Packs many chunks on all cores. The result for each chunk is what goes into
// the data area: its packed stream, or the chunk itself when packing does not
// make it smaller. Thread count never changes the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tools/pack/stream_encoder.h"

// threads 0: one per hardware thread. Store keeps every chunk as it is.
std::vector<std::vector<uint8_t>> CompressChunks(const std::vector<std::span<const uint8_t>>& chunks,
                                                 CompressionLevel level, unsigned threads);

// The stored form of one chunk: the packed stream when it is smaller than the
// chunk, otherwise the chunk's own bytes (so storedSize == unpackedSize tells
// the two apart).
std::vector<uint8_t> CompressChunk(std::span<const uint8_t> chunk, CompressionLevel level);
