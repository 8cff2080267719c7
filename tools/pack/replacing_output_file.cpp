// Temporary file, buffered writes, rename on commit. The temporary file is
// made with O_TMPFILE where the file system has it (no name, so nothing is
// left if the process dies) and linked under a hidden name just before the
// rename; otherwise with mkstemp, its name kept in a table the signal handler
// reads.
#include "tools/pack/replacing_output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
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

// Named temporary files, for the signal handler: a slot is taken through
// `reserved` and its path is read by the handler only while `ready` is set,
// so the handler never sees a path half written. Plain arrays and atomics,
// as a handler may touch nothing else.
struct TemporaryName {
  std::atomic<bool> reserved{false};
  std::atomic<bool> ready{false};
  char path[PATH_MAX];
};
std::array<TemporaryName, 8> temporaryNames;

bool Remember(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  for (TemporaryName& slot : temporaryNames) {
    bool expected = false;
    if (!slot.reserved.compare_exchange_strong(expected, true)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.ready.store(true);
    return true;
  }
  return false;
}

void Forget(const std::string& path) {
  for (TemporaryName& slot : temporaryNames) {
    if (slot.ready.load() && path == slot.path) {
      slot.ready.store(false);
      slot.reserved.store(false);
      return;
    }
  }
}

extern "C" void RemoveTemporaryFilesAndDie(int signal) {
  for (TemporaryName& slot : temporaryNames)
    if (slot.ready.load()) ::unlink(slot.path);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

fs::path FolderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

std::string HiddenNameBeside(const fs::path& target, const std::string& suffix) {
  return (FolderOf(target) / ("." + target.filename().string() + "." + suffix)).string();
}
}  // namespace

void RemoveTemporaryFilesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporaryFilesAndDie;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void SyncFileSystemOf(const fs::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw SystemError(path, "cannot open");
  const int result = ::syncfs(descriptor);
  const int error = errno;
  ::close(descriptor);
  errno = error;
  if (result != 0) throw SystemError(path, "cannot write");
}

ReplacingOutputFile::ReplacingOutputFile(const fs::path& target, Durability durability)
    : target_(target), durability_(durability) {
  // An unnamed file is linked at Commit through /proc, so both must work.
  if (::access("/proc/self/fd", X_OK) == 0)
    descriptor_ = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor_ < 0) {
    std::string pattern = HiddenNameBeside(target, "XXXXXX");
    descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor_ < 0) throw SystemError(target, "cannot create a temporary file beside it");
    temporary_ = pattern;
    if (!Remember(pattern)) {
      ::close(descriptor_);
      ::unlink(pattern.c_str());
      throw PackError(target.string() + ": too many temporary files at once");
    }
  }
  buffer_.reserve(kBufferSize);
}

ReplacingOutputFile::~ReplacingOutputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  if (!temporary_.empty()) Forget(temporary_.string());
}

void ReplacingOutputFile::Write(const uint8_t* data, std::size_t size) {
  if (buffer_.size() + size > kBufferSize) Flush();
  if (size >= kBufferSize) {
    WriteAll(data, size);
  } else {
    buffer_.insert(buffer_.end(), data, data + size);
  }
}

void ReplacingOutputFile::WriteAt(uint64_t offset, const uint8_t* data, std::size_t size) {
  Flush();
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::pwrite(descriptor_, data + written, size - written, static_cast<off_t>(offset + written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw SystemError(target_, "cannot write");
    written += static_cast<std::size_t>(n);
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

// An unnamed file gets a hidden name beside the target (a rename cannot
// replace a file from a descriptor alone); the signal handler knows it until
// the rename.
void ReplacingOutputFile::GiveName() {
  if (!temporary_.empty()) return;
  const std::string from = "/proc/self/fd/" + std::to_string(descriptor_);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = HiddenNameBeside(target_, std::to_string(random() % 1000000));
    if (!Remember(name)) throw PackError(target_.string() + ": too many temporary files at once");
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary_ = name;
      return;
    }
    const int error = errno;
    Forget(name);
    errno = error;
    if (error != EEXIST) throw SystemError(target_, "cannot name the temporary file");
  }
  throw SystemError(target_, "cannot name the temporary file");
}

void ReplacingOutputFile::Commit() {
  Flush();
  if (::fchmod(descriptor_, NewFileMode()) != 0) throw SystemError(target_, "cannot set permissions");
  if (durability_ == Durability::Sync && ::fsync(descriptor_) != 0) throw SystemError(target_, "cannot write");
  GiveName();
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0) throw SystemError(target_, "cannot write");
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) throw SystemError(target_, "cannot replace");
  committed_ = true;
}
