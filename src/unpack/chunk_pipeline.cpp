// The chunk path: a packed chunk is read into one block and decoded into one
// of two others, on the worker when there is one, while the chunk decoded
// before is written from the other; stored chunks are copied in pieces.
#include "unpack/chunk_pipeline.h"

#include <new>

#include "ui/show_message.h"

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

// Bytes left in the package after its current position; false when unknown.
bool BytesLeft(File& file, uint64_t& left) {
  uint64_t position = 0, length = 0;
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

ChunkPipeline::ChunkPipeline(InstallerEngine& engine, std::unique_ptr<WorkerThread> worker, ChunkProgress progress)
    : engine_(engine), progress_(progress), worker_(std::move(worker)) {}

int ChunkPipeline::Unpack(uint32_t unpackedSize, uint32_t storedSize) {
  if (!engine_.packageFile) return FinishThenFail();
  File& package = *engine_.packageFile;
  // A size beyond the end of the package is a damaged package, not a
  // request to allocate that much.
  uint64_t left = 0;
  if (!BytesLeft(package, left) || storedSize > left) return FinishThenFail();
  if (unpackedSize == storedSize) return Finish() ? UnpackStored(package, storedSize) : 0;
  return UnpackPacked(package, storedSize);
}

// A stored chunk goes through a small buffer: it never needs to be whole in
// memory, and under Wine reading megabytes into fresh memory at once is several
// times slower than the same bytes in pieces.
int ChunkPipeline::UnpackStored(File& package, uint32_t size) {
  constexpr uint32_t kPiece = 64 * 1024;
  const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kPiece]);
  if (!buffer) {
    ShowMessageId(engine_.platform.ui, msg::kNoMemory);
    return 0;
  }
  uint32_t done = 0;
  do {  // an empty chunk too is one write, which needs an output file
    const uint32_t piece = size - done < kPiece ? size - done : kPiece;
    if (!ReadExactly(package, buffer.get(), piece)) return 0;
    if (!WriteOutput(buffer.get(), piece)) {
      ShowMessageId(engine_.platform.ui, msg::kWriteStoredFailed);
      return 0;
    }
    done += piece;
  } while (done < size);
  return ChunkWritten();
}

int ChunkPipeline::UnpackPacked(File& package, uint32_t storedSize) {
  // The read block is free once the worker is done with the chunk before.
  WaitForBlock(running_);
  if (!stored_.Reserve(storedSize)) return FinishThenShow(msg::kNoMemory);
  if (!ReadExactly(package, stored_.get(), storedSize)) return FinishThenFail();
  uint32_t decodedSize = 0;
  switch (ReadStreamDecodedSize(stored_.get(), storedSize, &decodedSize)) {
    case DecodeOk:
      break;
    case DecodeNotPacked:  // sizes differ but no stream magic: the bytes are the file's
      if (!Finish()) return 0;
      if (!WriteOutput(stored_.get(), storedSize)) {
        ShowMessageId(engine_.platform.ui, msg::kWriteDecodedFailed);
        return 0;
      }
      return ChunkWritten();
    default:
      return FinishThenShow(msg::kInternalError);
  }
  const int block = next_;
  if (!decoded_[block].Reserve(decodedSize)) return FinishThenShow(msg::kNoMemory);
  DecodeJob& job = jobs_[block];
  job.Prepare(stored_.get(), storedSize, decoded_[block]);
  if (!worker_ || !worker_->Start(job)) {
    job.Run();
    if (!Finish()) return 0;
    due_ = block;
    return Finish();
  }
  running_ = block;
  // The chunk before is written while this one decodes.
  if (!Finish()) return 0;
  due_ = block;
  next_ = 1 - block;
  return 1;
}

int ChunkPipeline::Finish() {
  if (due_ == kNone) return 1;
  const int block = due_;
  due_ = kNone;
  WaitForBlock(block);
  const DecodeJob& job = jobs_[block];
  switch (job.result) {
    case DecodeOk:
      if (WriteOutput(decoded_[block].get(), job.length)) return ChunkWritten();
      ShowMessageId(engine_.platform.ui, msg::kWriteDecodedFailed);
      return 0;
    case DecodeNoMemory:
      ShowMessageId(engine_.platform.ui, msg::kNoMemory);
      return 0;
    case DecodeInvalid:
      ShowMessageId(engine_.platform.ui, msg::kInternalError);
      return 0;
    case DecodeNotPacked:  // the header was read before the job started
      return 0;
  }
  return 0;
}

void ChunkPipeline::Abandon() {
  WaitForBlock(running_);
  due_ = kNone;
}

// A failure of this chunk that shows nothing of its own: the chunk before is
// finished first, with its own message if that fails.
int ChunkPipeline::FinishThenFail() {
  (void)Finish();
  return 0;
}

// A failure of this chunk: the chunk before is finished first, and its own
// failure, if any, is the one reported.
int ChunkPipeline::FinishThenShow(msg::Id id) {
  if (!Finish()) return 0;
  ShowMessageId(engine_.platform.ui, id);
  return 0;
}

int ChunkPipeline::ChunkWritten() {
  if (progress_ == ChunkProgress::MovesBar && engine_.progressDialog) {
    engine_.progressDialog->SetProgressPosition(engine_.progressDone);
    ++engine_.progressDone;
  }
  return 1;
}

bool ChunkPipeline::WriteOutput(const uint8_t* data, uint32_t size) {
  return engine_.outputFile && engine_.outputFile->Write(data, size);
}

void ChunkPipeline::WaitForBlock(int block) {
  if (block == kNone || block != running_) return;
  worker_->Wait();
  running_ = kNone;
}
