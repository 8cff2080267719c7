// The chunk path: each packed chunk is read into a slot of its own and decoded
// there, on a worker when there is one, while the chunks decoded before are
// written in order; stored chunks are copied in pieces.
#include "unpack/chunk_pipeline.h"

#include <algorithm>
#include <new>

namespace {

// Reads exactly size bytes; false on an error or when the package ends first.
bool ReadExactly(File& file, uint8_t* buffer, uint32_t size) {
  uint32_t total = 0;
  while (total < size) {
    uint32_t got = 0;
    if (!file.Read(buffer + total, size - total, got) || got == 0) return false;
    total += got;
  }
  return true;
}

// The package's current position and the bytes left after it; false when unknown.
bool BytesLeft(File& file, uint64_t& position, uint64_t& left) {
  uint64_t length = 0;
  if (!file.Position(position) || !file.Length(length)) return false;
  left = position < length ? length - position : 0;
  return true;
}

}  // namespace

bool ReusedBlock::Reserve(uint32_t size) {
  if (size <= capacity_ && data_) return true;
  data_.reset();
  capacity_ = 0;
  data_.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
  if (!data_) return false;
  capacity_ = size;
  return true;
}

void DecodeJob::Prepare(const uint8_t* stored, uint32_t storedSize, ReusedBlock& output) {
  stored_ = stored;
  storedSize_ = storedSize;
  output_ = &output;
  result = DecodeInvalid;
  length = 0;
}

void DecodeJob::Run() {
  result = DecodeStreamInto(stored_, storedSize_, output_->get(), output_->capacity(), &length, nullptr, 0);
}

ChunkPipeline::ChunkPipeline(File* package, ChunkSink& sink, std::vector<std::unique_ptr<WorkerThread>> workers,
                             uint32_t decodeOnWorkerFrom)
    : package_(package), sink_(sink), decodeOnWorkerFrom_(decodeOnWorkerFrom), workers_(std::move(workers)) {
  std::erase(workers_, nullptr);
  // A slot per worker, and two at least, so that one chunk decodes while the
  // one before is written. Not one more than workers: each slot holds a chunk
  // and its decoded bytes, and the run's thread writing or reading leaves
  // one worker free for a moment at most.
  const std::size_t slots = workers_.empty() ? 1 : std::max<std::size_t>(2, workers_.size());
  for (std::size_t i = 0; i < slots; ++i) slots_.push_back(std::make_unique<Slot>());
}

StepFault ChunkPipeline::Unpack(uint32_t unpackedSize, uint32_t storedSize) {
  if (!package_) return FinishThenFail(FaultKind::PackageReadFailed);
  File& package = *package_;
  // A size beyond the end of the package is a damaged package, not a
  // request to allocate that much.
  uint64_t left = 0;
  if (!BytesLeft(package, offset_, left) || storedSize > left) return FinishThenFail(FaultKind::PackageReadFailed);
  if (unpackedSize == storedSize) {
    if (StepFault fault = Finish()) return fault;
    return UnpackStored(package, storedSize);
  }
  return UnpackPacked(package, storedSize);
}

// A stored chunk goes through a small buffer: it never needs to be whole in
// memory, and under Wine reading megabytes into fresh memory at once is several
// times slower than the same bytes in pieces.
StepFault ChunkPipeline::UnpackStored(File& package, uint32_t size) {
  constexpr uint32_t kPiece = 64 * 1024;
  const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kPiece]);
  if (!buffer) return ChunkFault(FaultKind::OutOfMemory, offset_);
  uint32_t done = 0;
  do {  // an empty chunk too is one write, which needs an output file
    const uint32_t piece = size - done < kPiece ? size - done : kPiece;
    if (!ReadExactly(package, buffer.get(), piece)) return ChunkFault(FaultKind::PackageReadFailed, offset_);
    if (!sink_.Write(buffer.get(), piece)) return ChunkFault(FaultKind::StoredWriteFailed, offset_);
    done += piece;
  } while (done < size);
  return ChunkWritten(ChunkSink::Form::Stored, size);
}

StepFault ChunkPipeline::UnpackPacked(File& package, uint32_t storedSize) {
  // Every slot taken: the oldest chunk is written first, its slot then free.
  if (due_.size() == slots_.size()) {
    if (StepFault fault = FinishOldest()) return fault;
  }
  Slot& slot = FreeSlot();
  if (!slot.stored.Reserve(storedSize)) return FinishThenFail(FaultKind::OutOfMemory);
  if (!ReadExactly(package, slot.stored.get(), storedSize)) return FinishThenFail(FaultKind::PackageReadFailed);
  uint32_t decodedSize = 0;
  switch (ReadStreamDecodedSize(slot.stored.get(), storedSize, &decodedSize)) {
    case DecodeOk:
      break;
    case DecodeNotPacked:  // sizes differ but no stream magic: the bytes are the file's
      if (StepFault fault = Finish()) return fault;
      if (!sink_.Write(slot.stored.get(), storedSize)) return ChunkFault(FaultKind::DecodedWriteFailed, offset_);
      return ChunkWritten(ChunkSink::Form::NotPacked, storedSize);
    default:
      return FinishThenFail(FaultKind::StreamCorrupt);
  }
  if (!slot.decoded.Reserve(decodedSize)) return FinishThenFail(FaultKind::OutOfMemory);
  slot.job.Prepare(slot.stored.get(), storedSize, slot.decoded);
  slot.offset = offset_;
  if (decodedSize >= decodeOnWorkerFrom_ && !workers_.empty()) {
    // Every worker busy: the oldest chunk's worker takes this one as soon as
    // it is done, and the oldest is written while this one decodes.
    WorkerThread* worker = FreeWorker();
    const bool waitedForOldest = worker == nullptr;
    if (waitedForOldest) {
      WaitFor(*due_.front());
      worker = FreeWorker();
    }
    if (worker->Start(slot.job)) {
      slot.worker = worker;
      due_.push_back(&slot);
      return waitedForOldest ? FinishOldest() : std::nullopt;
    }
  }
  slot.job.Run();
  due_.push_back(&slot);
  return Finish();
}

ChunkPipeline::Slot& ChunkPipeline::FreeSlot() {
  for (const std::unique_ptr<Slot>& slot : slots_) {
    if (std::find(due_.begin(), due_.end(), slot.get()) == due_.end()) return *slot;
  }
  return *slots_.front();  // never: a slot is freed before this is asked
}

WorkerThread* ChunkPipeline::FreeWorker() const {
  for (const std::unique_ptr<WorkerThread>& worker : workers_) {
    const bool busy =
        std::any_of(due_.begin(), due_.end(), [&](const Slot* slot) { return slot->worker == worker.get(); });
    if (!busy) return worker.get();
  }
  return nullptr;
}

void ChunkPipeline::WaitFor(Slot& slot) {
  if (slot.worker == nullptr) return;
  slot.worker->Wait();
  slot.worker = nullptr;
}

StepFault ChunkPipeline::FinishOldest() {
  Slot& slot = *due_.front();
  due_.pop_front();
  WaitFor(slot);
  const DecodeJob& job = slot.job;
  switch (job.result) {
    case DecodeOk:
      if (sink_.Write(slot.decoded.get(), job.length)) return ChunkWritten(ChunkSink::Form::Packed, job.length);
      return ChunkFault(FaultKind::DecodedWriteFailed, slot.offset);
    case DecodeNoMemory:
      return ChunkFault(FaultKind::OutOfMemory, slot.offset);
    case DecodeInvalid:
      return ChunkFault(FaultKind::StreamCorrupt, slot.offset);
    case DecodeNotPacked:  // the header was read before the job started
      break;
  }
  return ChunkFault(FaultKind::PackageReadFailed, slot.offset);
}

StepFault ChunkPipeline::Finish() {
  while (!due_.empty()) {
    if (StepFault fault = FinishOldest()) return fault;
  }
  return std::nullopt;
}

void ChunkPipeline::Abandon() {
  for (Slot* slot : due_) WaitFor(*slot);
  due_.clear();
}

StepFault ChunkPipeline::FinishThenFail(FaultKind what) {
  if (StepFault fault = Finish()) return fault;
  return ChunkFault(what, offset_);
}

Fault ChunkPipeline::ChunkFault(FaultKind what, uint64_t offset) const {
  Fault fault{what};
  fault.offset = offset;
  return fault;
}

StepFault ChunkPipeline::ChunkWritten(ChunkSink::Form form, uint32_t length) {
  sink_.ChunkWritten(form, length);
  return std::nullopt;
}
