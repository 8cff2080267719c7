// The benchmark corpus: real files of this machine in four kinds (text,
// programs, libraries, images), gathered by a fixed rule at run time, so every
// run on the same machine measures the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct CorpusPart {
  std::string kind;
  std::size_t files = 0;
  std::vector<uint8_t> bytes;  // the files one after another
};

// Walks each kind's folders in sorted path order and takes files of 1 KiB or
// more (at most 1 MiB of each) until the kind's budget is full.
std::vector<CorpusPart> CollectCorpus();

// The bytes in chunks of chunkSize (the last one shorter), as a packer would
// cut them.
std::vector<std::span<const uint8_t>> SplitIntoChunks(std::span<const uint8_t> bytes, std::size_t chunkSize);

inline constexpr std::size_t kChunkSize = 2u << 20;

// Prints one line per kind and the total.
void PrintCorpus(const std::vector<CorpusPart>& parts);

double Megabytes(std::size_t bytes);
