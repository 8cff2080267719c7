// POSIX file descriptors behind the core's read-only file interfaces.
#include "tools/common/native_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/win32_codes.h"

// Close sets descriptor_ to -1, so a file already closed is not closed again here.
NativeFile::~NativeFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::unique_ptr<NativeFile> NativeFile::OpenForReading(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from passing to programs started with exec.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  struct stat info {};
  // POSIX opens directories read-only without error, so fstat refuses them here; errno is saved
  // before close, which may change it, and EISDIR later maps to access denied. If fstat itself
  // failed, info stays zeroed and fstat's errno is the one kept.
  if (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(descriptor);
    errno = error;
    return nullptr;
  }
  return std::make_unique<NativeFile>(descriptor);
}

bool NativeFile::Read(void* buffer, uint32_t size, uint32_t& got) {
  got = 0;
  if (descriptor_ < 0) return false;
  auto* bytes = static_cast<uint8_t*>(buffer);
  // read may return fewer bytes than asked, so it loops; EINTR is retried, and 0 means end of
  // file, which still returns true with got below size, leaving the caller to compare got with
  // size.
  while (got < size) {
    const ssize_t n = ::read(descriptor_, bytes + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  return true;
}

// Fails as a write to a read-only descriptor would, so Win32ErrorFromErrno turns it into access
// denied.
bool NativeFile::Write(const void*, uint32_t) {
  errno = EBADF;
  return false;
}

bool NativeFile::Seek(int64_t offset, SeekOrigin origin) {
  if (descriptor_ < 0) return false;
  // Any origin other than Begin or Current is taken as SEEK_END.
  const int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  return ::lseek(descriptor_, static_cast<off_t>(offset), whence) >= 0;
}

bool NativeFile::Position(uint64_t& position) {
  if (descriptor_ < 0) return false;
  const off_t at = ::lseek(descriptor_, 0, SEEK_CUR);
  if (at < 0) return false;
  position = static_cast<uint64_t>(at);
  return true;
}

// Uses fstat rather than seeking, so the read position is left where it was.
bool NativeFile::Length(uint64_t& length) {
  struct stat info {};
  if (descriptor_ < 0 || ::fstat(descriptor_, &info) != 0) return false;
  length = static_cast<uint64_t>(info.st_size);
  return true;
}

bool NativeFile::Truncate() {
  errno = EBADF;
  return false;
}

bool NativeFile::Close() {
  // Closing twice is harmless: a closed file returns true, and the descriptor is marked closed
  // even when close fails.
  if (descriptor_ < 0) return true;
  const int result = ::close(descriptor_);
  descriptor_ = -1;
  return result == 0;
}

uint32_t Win32ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return win32::kErrorSuccess;
    case ENOENT:
      return win32::kErrorFileNotFound;
    case ENOTDIR:
      return win32::kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBADF:
      return win32::kErrorAccessDenied;
    case ENOMEM:
      return win32::kErrorNotEnoughMemory;
    case ENOSPC:
      return win32::kErrorDiskFull;
    case EEXIST:
      return win32::kErrorAlreadyExists;
    case ENOTEMPTY:
      return win32::kErrorDirNotEmpty;
    // Every errno not listed, EIO included, becomes a read fault.
    default:
      return win32::kErrorReadFault;
  }
}

std::unique_ptr<File> NativeReadOnlyFileSystem::Open(const std::string& path, OpenMode mode) {
  // Only the two reading modes open anything; every other mode fails with access denied before the
  // path is touched.
  if (mode != OpenMode::ReadShareAll && mode != OpenMode::ReadDenyWrite) {
    Refuse();
    return nullptr;
  }
  auto file = NativeFile::OpenForReading(path);
  // lastError_ is reset on success too, so a successful Open clears an earlier failure.
  lastError_ = file ? win32::kErrorSuccess : Win32ErrorFromErrno(errno);
  return file;
}

bool NativeReadOnlyFileSystem::GetStatus(const std::string& path, FileStatus& status) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    lastError_ = Win32ErrorFromErrno(errno);
    return false;
  }
  // Only the directory bit is reported, never read-only or hidden; lastWriteTime is st_mtime in
  // whole seconds, and a successful call leaves lastError_ as it was.
  status.attributes = S_ISDIR(info.st_mode) ? win32::kAttributeDirectory : win32::kAttributeNormal;
  status.size = static_cast<uint64_t>(info.st_size);
  status.lastWriteTime = static_cast<int64_t>(info.st_mtime);
  return true;
}

// Returns false so each operation that would change the disk can return its result in one line.
bool NativeReadOnlyFileSystem::Refuse() {
  lastError_ = win32::kErrorAccessDenied;
  return false;
}

bool NativeReadOnlyFileSystem::SetAttributes(const std::string&, uint32_t) { return Refuse(); }
bool NativeReadOnlyFileSystem::DeleteFile(const std::string&) { return Refuse(); }
bool NativeReadOnlyFileSystem::MoveFile(const std::string&, const std::string&, bool) { return Refuse(); }
bool NativeReadOnlyFileSystem::CreateDirectory(const std::string&) { return Refuse(); }
bool NativeReadOnlyFileSystem::RemoveDirectory(const std::string&) { return Refuse(); }
bool NativeReadOnlyFileSystem::SetCurrentDirectory(const std::string&) { return Refuse(); }

bool NativeReadOnlyFileSystem::FindFirst(const std::string& pattern) {
  // Only exact names: the reader never searches with wildcards.
  struct stat info {};
  // True for any path stat can reach, directories included; lastError_ is not set either way.
  return ::stat(pattern.c_str(), &info) == 0;
}

std::string NativeReadOnlyFileSystem::GetCurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  // An empty string when getcwd fails, as for a working directory longer than PATH_MAX.
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return {};
  return buffer.data();
}
