// The chunk path of the install run: reads each chunk of a file from the
// package, decodes packed ones and writes the bytes to the output file. With a
// worker thread it decodes a chunk while it writes the one before; what it
// shows, in which order, and what it leaves behind are the same without one.
#pragma once

#include <cstdint>
#include <memory>

#include "app/installer_engine.h"
#include "platform/worker_thread.h"
#include "ui/message_ids.h"
#include "unpack/stream_decoder.h"

// A block that grows to the largest size asked of it and is then reused:
// chunks are mostly of one size, and under Wine every fresh block of
// megabytes costs its pages again (the same bytes decode about a third slower
// into new memory each time).
class ReusedBlock {
 public:
  // False when the block cannot grow to size bytes; it then holds nothing.
  [[nodiscard]] bool Reserve(uint32_t size);
  uint8_t* get() const { return data_.get(); }
  uint32_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  uint32_t capacity_ = 0;
};

// One packed chunk decoded into a block; run on the worker, it touches
// nothing but the two blocks it was given.
class DecodeJob final : public BackgroundJob {
 public:
  void Prepare(const uint8_t* stored, uint32_t storedSize, ReusedBlock& output);
  void Run() override;

  DecodeResult result = DecodeInvalid;
  uint32_t length = 0;

 private:
  const uint8_t* stored_ = nullptr;
  uint32_t storedSize_ = 0;
  ReusedBlock* output_ = nullptr;
};

enum class ChunkProgress { Silent, MovesBar };

class ChunkPipeline {
 public:
  // worker may be null: chunks are then decoded on the caller's thread. With
  // MovesBar each written chunk moves the progress dialog's bar by one.
  ChunkPipeline(InstallerEngine& engine, std::unique_ptr<WorkerThread> worker, ChunkProgress progress);
  ~ChunkPipeline() { Abandon(); }
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  // Takes the next chunk from the package at its current position; its write
  // may still be due on return. Zero after the message of the first failure:
  // the chunk before is always finished first, as if it had been written
  // before this one was read (none for a package that cannot be read or ends early).
  [[nodiscard]] int Unpack(uint32_t unpackedSize, uint32_t storedSize);
  // Writes the chunk that is still due, if any; zero after its message.
  [[nodiscard]] int Finish();
  // After a failure: waits for the worker and drops the chunk still due.
  void Abandon();

 private:
  static constexpr int kNone = -1;

  int UnpackStored(File& package, uint32_t size);
  int UnpackPacked(File& package, uint32_t storedSize);
  int FinishThenFail();
  int FinishThenShow(msg::Id id);
  int ChunkWritten();
  bool WriteOutput(const uint8_t* data, uint32_t size);
  void WaitForBlock(int block);

  InstallerEngine& engine_;
  ChunkProgress progress_;
  ReusedBlock stored_;
  ReusedBlock decoded_[2];
  DecodeJob jobs_[2];
  int due_ = kNone;      // decoded block whose write is due
  int running_ = kNone;  // decoded block the worker is filling
  int next_ = 0;         // decoded block for the next packed chunk
  // Last, so that it goes first: the worker is done before the blocks go.
  std::unique_ptr<WorkerThread> worker_;
};
