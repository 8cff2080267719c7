// Temporary file, buffered writes, rename on commit.
#include "tools/pack/replacing_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "tools/pack/pack_error.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kBufferSize = 1 << 20;

PackError SystemError(const fs::path& path, const std::string& what) {
  return PackError(path.string() + ": " + what + ": " + std::strerror(errno));
}

// The mode a newly created file gets from this process: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}
}  // namespace

ReplacingOutputFile::ReplacingOutputFile(const fs::path& target) : target_(target) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string pattern = (folder / ('.' + target.filename().string() + ".XXXXXX")).string();
  descriptor_ = ::mkstemp(pattern.data());
  if (descriptor_ < 0) throw SystemError(target, "cannot create a temporary file beside it");
  temporary_ = pattern;
  buffer_.reserve(kBufferSize);
}

ReplacingOutputFile::~ReplacingOutputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacingOutputFile::Write(const uint8_t* data, std::size_t size) {
  if (buffer_.size() + size > kBufferSize) Flush();
  if (size >= kBufferSize) {
    WriteAll(data, size);
  } else {
    buffer_.insert(buffer_.end(), data, data + size);
  }
}

void ReplacingOutputFile::Flush() {
  WriteAll(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void ReplacingOutputFile::WriteAll(const uint8_t* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(descriptor_, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw SystemError(target_, "cannot write");
    written += static_cast<std::size_t>(n);
  }
}

void ReplacingOutputFile::Commit() {
  Flush();
  if (::fchmod(descriptor_, NewFileMode()) != 0) throw SystemError(target_, "cannot set permissions");
  if (::fsync(descriptor_) != 0) throw SystemError(target_, "cannot write");
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0) throw SystemError(target_, "cannot write");
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw SystemError(target_, "cannot replace");
  committed_ = true;
}
