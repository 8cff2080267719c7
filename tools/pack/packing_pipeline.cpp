// A bounded pipeline: a chunk's bytes are counted before it is read and
// released when Next hands the packed chunk out, so the chunks held (read,
// packing or packed and waiting for an earlier one) never exceed the limit.
// The limit is in bytes, not chunks: a game tree mixes files of a few bytes
// with chunks of megabytes, and a count of chunks small enough for the big
// ones would leave the packers idle behind one big chunk while small files
// wait to be read.
#include "tools/pack/packing_pipeline.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/pack/pack_error.h"
#include "tools/pack/parallel_compress.h"

namespace {
// Two full chunks per packing thread (one being packed, one read ahead) and
// one more each for the reader and the writer.
uint64_t ByteLimitFor(unsigned threads, uint32_t chunkSize) { return (2 * uint64_t(threads) + 2) * chunkSize; }
// Tiny files cost a little memory each beyond their bytes (a job, a result):
// this many at most.
constexpr std::size_t kMaxChunksInFlight = 4096;

class SourceFile {
 public:
  explicit SourceFile(const SourceToRead& source) : source_(source) {
    descriptor_ = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) Throw("cannot open");
    ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~SourceFile() { ::close(descriptor_); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Fills bytes entirely; a source shorter than it was is an error.
  void ReadExactly(std::vector<uint8_t>& bytes) {
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(descriptor_, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Throw("cannot read");
      if (n == 0) Changed();
      got += static_cast<std::size_t>(n);
    }
  }

  // After the size found earlier, the file must end.
  void ExpectEnd() {
    uint8_t extra;
    ssize_t n;
    while ((n = ::read(descriptor_, &extra, 1)) < 0 && errno == EINTR) {
    }
    if (n < 0) Throw("cannot read");
    if (n > 0) Changed();
  }

 private:
  [[noreturn]] void Throw(const char* what) const {
    throw PackError(source_.where + ": " + what + " \"" + source_.path + "\": " + std::strerror(errno));
  }
  [[noreturn]] void Changed() const {
    throw PackError(source_.where + ": \"" + source_.path + "\" changed while being read");
  }

  const SourceToRead& source_;
  int descriptor_ = -1;
};
}  // namespace

PackingPipeline::PackingPipeline(std::vector<SourceToRead> sources, uint32_t chunkSize, CompressionLevel level,
                                 unsigned threads)
    : sources_(std::move(sources)),
      chunkSize_(chunkSize),
      level_(level),
      byteLimit_(ByteLimitFor(threads ? threads : 1, chunkSize)) {
  for (const SourceToRead& source : sources_) totalChunks_ += (source.size + chunkSize_ - 1) / chunkSize_;
  threads_.emplace_back([this] { Read(); });
  for (unsigned i = 0; i < (threads ? threads : 1); ++i) threads_.emplace_back([this] { Pack(); });
}

PackingPipeline::~PackingPipeline() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  slotFree_.notify_all();
  workReady_.notify_all();
  threads_.clear();  // joins
}

void PackingPipeline::Fail(std::exception_ptr failure) {
  {
    std::lock_guard guard(lock_);
    if (!failure_) failure_ = failure;
    stopping_ = true;
  }
  slotFree_.notify_all();
  workReady_.notify_all();
  resultReady_.notify_all();
}

void PackingPipeline::Read() {
  try {
    for (std::size_t i = 0; i < sources_.size(); ++i) ReadSource(i);
    {
      std::lock_guard guard(lock_);
      readingDone_ = true;
    }
    workReady_.notify_all();
  } catch (...) {
    Fail(std::current_exception());
  }
}

void PackingPipeline::ReadSource(std::size_t index) {
  const SourceToRead& source = sources_[index];
  if (source.size == 0) return;  // no chunks; the file is not even opened
  SourceFile file(source);
  for (uint64_t offset = 0; offset < source.size; offset += chunkSize_) {
    const uint64_t size = std::min<uint64_t>(chunkSize_, source.size - offset);
    uint64_t sequence;
    {
      std::unique_lock guard(lock_);
      // An empty pipeline always takes the next chunk, so nothing waits forever.
      slotFree_.wait(guard, [&] {
        return stopping_ || inFlight_ == 0 || (inFlightBytes_ + size <= byteLimit_ && inFlight_ < kMaxChunksInFlight);
      });
      if (stopping_) return;
      ++inFlight_;
      inFlightBytes_ += size;
      sequence = readSequence_++;
    }
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    file.ReadExactly(bytes);
    if (offset + bytes.size() == source.size) file.ExpectEnd();
    {
      std::lock_guard guard(lock_);
      work_.push_back({sequence, index, std::move(bytes)});
    }
    workReady_.notify_one();
  }
}

void PackingPipeline::Pack() {
  try {
    for (;;) {
      Job job;
      {
        std::unique_lock guard(lock_);
        workReady_.wait(guard, [this] { return stopping_ || !work_.empty() || readingDone_; });
        if (stopping_ || work_.empty()) return;  // stopped, or reading is done and nothing is left
        job = std::move(work_.front());
        work_.pop_front();
      }
      PackedChunk packed{job.source, static_cast<uint32_t>(job.bytes.size()), CompressChunk(job.bytes, level_)};
      job.bytes = {};
      {
        std::lock_guard guard(lock_);
        done_.emplace(job.sequence, std::move(packed));
      }
      resultReady_.notify_all();
    }
  } catch (...) {
    Fail(std::current_exception());
  }
}

bool PackingPipeline::Next(PackedChunk& chunk) {
  std::unique_lock guard(lock_);
  if (nextSequence_ == totalChunks_ && !failure_) return false;
  resultReady_.wait(guard, [this] { return failure_ || done_.contains(nextSequence_); });
  if (failure_) std::rethrow_exception(failure_);
  auto found = done_.find(nextSequence_);
  chunk = std::move(found->second);
  done_.erase(found);
  ++nextSequence_;
  --inFlight_;
  inFlightBytes_ -= chunk.unpackedSize;
  guard.unlock();
  slotFree_.notify_one();
  return true;
}
