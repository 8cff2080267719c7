// The chunk path: a packed chunk is read into one block and decoded into one
// of two others, on the worker when there is one, while the chunk decoded
// before is written from the other; stored chunks are copied in pieces.
#include "unpack/chunk_pipeline.h"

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

ChunkPipeline::ChunkPipeline(File* package, ChunkSink& sink, std::unique_ptr<WorkerThread> worker,
                             uint32_t decodeOnWorkerFrom)
    : package_(package), sink_(sink), decodeOnWorkerFrom_(decodeOnWorkerFrom), worker_(std::move(worker)) {}

StepFault ChunkPipeline::Unpack(uint32_t unpackedSize, uint32_t storedSize) {
  if (!package_) return FinishThenFail(FaultKind::PackageReadFailed);
  File& package = *package_;
  // A size beyond the end of the package is a damaged package, not a
  // request to allocate that much.
  uint64_t left = 0;
  if (!BytesLeft(package, offset_, left) || storedSize > left)
    return FinishThenFail(FaultKind::PackageReadFailed);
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
  // The read block is free once the worker is done with the chunk before.
  WaitForBlock(running_);
  if (!stored_.Reserve(storedSize)) return FinishThenFail(FaultKind::OutOfMemory);
  if (!ReadExactly(package, stored_.get(), storedSize)) return FinishThenFail(FaultKind::PackageReadFailed);
  uint32_t decodedSize = 0;
  switch (ReadStreamDecodedSize(stored_.get(), storedSize, &decodedSize)) {
    case DecodeOk:
      break;
    case DecodeNotPacked:  // sizes differ but no stream magic: the bytes are the file's
      if (StepFault fault = Finish()) return fault;
      if (!sink_.Write(stored_.get(), storedSize)) return ChunkFault(FaultKind::DecodedWriteFailed, offset_);
      return ChunkWritten(ChunkSink::Form::NotPacked, storedSize);
    default:
      return FinishThenFail(FaultKind::StreamCorrupt);
  }
  const int block = next_;
  if (!decoded_[block].Reserve(decodedSize)) return FinishThenFail(FaultKind::OutOfMemory);
  DecodeJob& job = jobs_[block];
  job.Prepare(stored_.get(), storedSize, decoded_[block]);
  blockOffset_[block] = offset_;
  if (!worker_ || decodedSize < decodeOnWorkerFrom_ || !worker_->Start(job)) {
    job.Run();
    if (StepFault fault = Finish()) return fault;
    due_ = block;
    return Finish();
  }
  running_ = block;
  // The chunk before is written while this one decodes.
  if (StepFault fault = Finish()) return fault;
  due_ = block;
  next_ = 1 - block;
  return std::nullopt;
}

StepFault ChunkPipeline::Finish() {
  if (due_ == kNone) return std::nullopt;
  const int block = due_;
  due_ = kNone;
  WaitForBlock(block);
  const DecodeJob& job = jobs_[block];
  const uint64_t offset = blockOffset_[block];
  switch (job.result) {
    case DecodeOk:
      if (sink_.Write(decoded_[block].get(), job.length)) return ChunkWritten(ChunkSink::Form::Packed, job.length);
      return ChunkFault(FaultKind::DecodedWriteFailed, offset);
    case DecodeNoMemory:
      return ChunkFault(FaultKind::OutOfMemory, offset);
    case DecodeInvalid:
      return ChunkFault(FaultKind::StreamCorrupt, offset);
    case DecodeNotPacked:  // the header was read before the job started
      break;
  }
  return ChunkFault(FaultKind::PackageReadFailed, offset);
}

void ChunkPipeline::Abandon() {
  WaitForBlock(running_);
  due_ = kNone;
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

void ChunkPipeline::WaitForBlock(int block) {
  if (block == kNone || block != running_) return;
  worker_->Wait();
  running_ = kNone;
}
