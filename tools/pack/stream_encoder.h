// Makes packed streams that the installer's decoder reads: a byte table by
// falling frequency and a bit stream of literals and matches, every number in
// one prefix code of 2k bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class CompressionLevel {
  Store,   // no stream: chunks are stored as they are
  Normal,  // one-step lazy longest-match parsing, as the packages in the field carry
  Best,    // optimal parse: the cheapest path over the chunk's positions, with
           // matches up to 64 KiB back (the decoder reads any distance)
};

// A complete stream (header, table, bit stream) for size bytes of data (size >= 1).
// Level must be Normal or Best.
std::vector<uint8_t> EncodeStream(const uint8_t* data, std::size_t size, CompressionLevel level);
