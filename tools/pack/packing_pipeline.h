// Reading, packing and ordering of a build's chunks, all at once: one thread
// reads the sources in order, a few threads pack what has been read, and the
// caller takes the packed chunks back in file order as soon as each is ready.
// The bytes held at any time stay within a few full chunks per thread,
// whatever the sizes of the sources, and no thread waits for a batch of others
// to finish.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/pack/stream_encoder.h"

struct SourceToRead {
  std::string path;
  uint64_t size = 0;  // as found when the manifest was read; a change is an error
  std::string where;  // "manifest.toml:12: files[3].source", for messages
};

struct PackedChunk {
  std::size_t source = 0;  // index into the sources
  uint32_t unpackedSize = 0;
  std::vector<uint8_t> stored;  // packed stream, or the chunk itself
};

class PackingPipeline {
 public:
  // threads: packing threads (at least 1). Starts working at once.
  PackingPipeline(std::vector<SourceToRead> sources, uint32_t chunkSize, CompressionLevel level, unsigned threads);
  ~PackingPipeline();  // stops and joins every thread
  PackingPipeline(const PackingPipeline&) = delete;
  PackingPipeline& operator=(const PackingPipeline&) = delete;

  // The next chunk in file order; false after the last. Throws PackError when
  // a source cannot be read or changed while being read.
  bool Next(PackedChunk& chunk);

  // The most bytes of read chunks held at once (read, being packed, or packed
  // and waiting for an earlier one); their packed forms are never larger.
  uint64_t ByteLimit() const { return byteLimit_; }

 private:
  struct Job {
    uint64_t sequence;
    std::size_t source;
    std::vector<uint8_t> bytes;
  };

  void Read();
  void ReadSource(std::size_t index);
  void Pack();
  void Fail(std::exception_ptr failure);

  const std::vector<SourceToRead> sources_;
  const uint32_t chunkSize_;
  const CompressionLevel level_;
  const uint64_t byteLimit_;
  uint64_t totalChunks_ = 0;

  std::mutex lock_;
  std::condition_variable slotFree_;      // the reader waits for room
  std::condition_variable workReady_;     // packers wait for read chunks
  std::condition_variable resultReady_;   // Next waits for the chunk it needs
  std::deque<Job> work_;                  // read, not yet packed
  std::map<uint64_t, PackedChunk> done_;  // packed, waiting for their turn
  std::size_t inFlight_ = 0;              // chunks read or being read, not yet taken by Next
  uint64_t inFlightBytes_ = 0;            // and their bytes
  uint64_t readSequence_ = 0;             // the next chunk the reader reads
  uint64_t nextSequence_ = 0;             // the next one Next hands out
  bool readingDone_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;

  std::vector<std::jthread> threads_;
};
