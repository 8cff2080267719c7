// The chunk path of the install run: reads each chunk of a file from the
// package, decodes packed ones and hands the bytes to a sink (the output file,
// or `pack`'s check of the data). With a worker thread it decodes a chunk while
// it writes the one before; its faults, their order, and what it leaves
// behind are the same without one.
#pragma once

#include <cstdint>
#include <memory>

#include "messages/fault.h"
#include "platform/file_system.h"
#include "platform/worker_thread.h"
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

// Where the chunk path delivers each chunk's bytes, in order.
class ChunkSink {
 public:
  // How a chunk was held in the package.
  enum class Form {
    Stored,     // as it is: its stored and unpacked sizes are equal
    Packed,     // a packed stream, decoded
    NotPacked,  // sizes differ but no stream magic: its stored bytes are written
  };
  virtual ~ChunkSink() = default;
  // False when the bytes could not be written.
  [[nodiscard]] virtual bool Write(const uint8_t* data, uint32_t size) = 0;
  // After a chunk's last bytes: how it was held and how many bytes it gave.
  virtual void ChunkWritten(Form form, uint32_t length) = 0;
};

class ChunkPipeline {
 public:
  // package may be null (every chunk then fails to read); worker may be null:
  // chunks are then decoded on the caller's thread, as are those that decode
  // to fewer than decodeOnWorkerFrom bytes.
  ChunkPipeline(File* package, ChunkSink& sink, std::unique_ptr<WorkerThread> worker,
                uint32_t decodeOnWorkerFrom = 0);
  ~ChunkPipeline() { Abandon(); }
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  // Takes the next chunk from the package at its current position; its write
  // may still be due on return. The fault is the first failure: the chunk
  // before is always finished first, as if it had been written before this
  // one was read. Faults carry the failing chunk's offset in the package.
  [[nodiscard]] StepFault Unpack(uint32_t unpackedSize, uint32_t storedSize);
  // Writes the chunk that is still due, if any.
  [[nodiscard]] StepFault Finish();
  // After a failure: waits for the worker and drops the chunk still due.
  void Abandon();

 private:
  static constexpr int kNone = -1;

  StepFault UnpackStored(File& package, uint32_t size);
  StepFault UnpackPacked(File& package, uint32_t storedSize);
  // This chunk's fault, unless finishing the chunk before fails first.
  StepFault FinishThenFail(FaultKind what);
  StepFault ChunkWritten(ChunkSink::Form form, uint32_t length);
  Fault ChunkFault(FaultKind what, uint64_t offset) const;
  void WaitForBlock(int block);

  File* package_;
  ChunkSink& sink_;
  uint32_t decodeOnWorkerFrom_;
  ReusedBlock stored_;
  ReusedBlock decoded_[2];
  DecodeJob jobs_[2];
  uint64_t offset_ = 0;  // of the chunk being taken
  uint64_t blockOffset_[2] = {};  // of the chunk each decoded block holds
  int due_ = kNone;      // decoded block whose write is due
  int running_ = kNone;  // decoded block the worker is filling
  int next_ = 0;         // decoded block for the next packed chunk
  // Last, so that it goes first: the worker is done before the blocks go.
  std::unique_ptr<WorkerThread> worker_;
};
