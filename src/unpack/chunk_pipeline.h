// The chunk path of the install run: reads each chunk of a file from the
// package, decodes packed ones and hands the bytes to a sink (the output file,
// or `pack`'s check of the data). With a worker thread it decodes a chunk while
// it writes the one before; its faults, their order, and what it leaves
// behind are the same without one.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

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
  // package may be null (every chunk then fails to read). Each worker decodes
  // one chunk at a time, all of them at once, while the caller reads the next
  // chunk and writes the oldest; without workers, chunks are decoded on the
  // caller's thread, as are those that decode to fewer than
  // decodeOnWorkerFrom bytes.
  ChunkPipeline(File* package, ChunkSink& sink, std::vector<std::unique_ptr<WorkerThread>> workers,
                uint32_t decodeOnWorkerFrom = 0);
  ~ChunkPipeline() { Abandon(); }
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;

  // Takes the next chunk from the package at its current position; its write
  // may still be due on return. The fault is the first failure: the chunks
  // before are always finished first, as if they had been written before
  // this one was read. Faults carry the failing chunk's offset in the package.
  [[nodiscard]] StepFault Unpack(uint32_t unpackedSize, uint32_t storedSize);
  // Writes the chunks that are still due, in order.
  [[nodiscard]] StepFault Finish();
  // After a failure: waits for the workers and drops the chunks still due.
  void Abandon();

 private:
  // A packed chunk on its way: read, decoding, then due to be written.
  struct Slot {
    ReusedBlock stored;
    ReusedBlock decoded;
    DecodeJob job;
    uint64_t offset = 0;
    WorkerThread* worker = nullptr;  // decoding on it until waited for
  };

  StepFault UnpackStored(File& package, uint32_t size);
  StepFault UnpackPacked(File& package, uint32_t storedSize);
  // The oldest due chunk decoded (its worker free again) and written.
  StepFault FinishOldest();
  // This chunk's fault, unless finishing the chunks before fails first.
  StepFault FinishThenFail(FaultKind what);
  StepFault ChunkWritten(ChunkSink::Form form, uint32_t length);
  Fault ChunkFault(FaultKind what, uint64_t offset) const;
  Slot& FreeSlot();
  WorkerThread* FreeWorker() const;
  static void WaitFor(Slot& slot);

  File* package_;
  ChunkSink& sink_;
  uint32_t decodeOnWorkerFrom_;
  uint64_t offset_ = 0;  // of the chunk being taken
  // One per worker, two at least (one when there are no workers).
  std::vector<std::unique_ptr<Slot>> slots_;
  std::deque<Slot*> due_;  // oldest first
  // Last, so that they go first: the workers are done before the slots go.
  std::vector<std::unique_ptr<WorkerThread>> workers_;
};
