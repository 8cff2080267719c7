// Files and folders through the Win32 -A calls. Every failure leaves its code in
// GetLastError, which LastError() passes on; nothing here throws.
#include "platform/win32/win32_file_system.h"

#include <vector>

#include "platform/win32/win32_handles.h"

namespace {

struct OpenFlags {
  DWORD access;
  DWORD sharing;
  DWORD disposition;
};

OpenFlags FlagsOf(OpenMode mode) {
  constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
  switch (mode) {
    case OpenMode::ReadShareAll:
      return {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING};
    case OpenMode::ReadDenyWrite:
      return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING};
    case OpenMode::ReadWriteDenyWrite:
      return {kReadWrite, FILE_SHARE_READ, OPEN_EXISTING};
    case OpenMode::CreateDenyWrite:
      return {kReadWrite, FILE_SHARE_READ, CREATE_ALWAYS};
    case OpenMode::CreateExclusive:
      break;
  }
  return {kReadWrite, 0, CREATE_ALWAYS};
}

DWORD MethodOf(SeekOrigin origin) {
  switch (origin) {
    case SeekOrigin::Begin:
      return FILE_BEGIN;
    case SeekOrigin::Current:
      return FILE_CURRENT;
    case SeekOrigin::End:
      break;
  }
  return FILE_END;
}

int64_t JoinFileTime(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

uint64_t JoinSize(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// SetFilePointer with its high part is the 64-bit seek that every system from
// Windows 95 on has (SetFilePointerEx came later). Its failure value is also a
// valid low part, so the error code decides.
bool MovePointer(HANDLE handle, int64_t offset, DWORD method, uint64_t& position) {
  LONG high = static_cast<LONG>(offset >> 32);
  ::SetLastError(NO_ERROR);
  const DWORD low = ::SetFilePointer(handle, static_cast<LONG>(offset & 0xFFFFFFFF), &high, method);
  if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR) return false;
  position = JoinSize(static_cast<DWORD>(high), low);
  return true;
}

constexpr uint32_t kLargestPiece = 64 * 1024;

DWORD PieceOf(uint32_t left) { return left < kLargestPiece ? left : kLargestPiece; }

class Win32File final : public File {
 public:
  explicit Win32File(UniqueFileHandle handle) : handle_(std::move(handle)) {}

  // Large requests go to the system in pieces: under Wine one call of a few
  // megabytes takes several times as long as the same bytes in 64 KiB calls.
  bool Read(void* buffer, uint32_t size, uint32_t& got) override {
    got = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (got < size) {
      const DWORD piece = PieceOf(size - got);
      DWORD read = 0;
      if (!::ReadFile(handle_.get(), bytes + got, piece, &read, nullptr)) return false;
      got += read;
      if (read < piece) break;  // the end of the file
    }
    return true;
  }

  bool Write(const void* data, uint32_t size) override {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t done = 0; done < size;) {
      const DWORD piece = PieceOf(size - done);
      DWORD written = 0;
      if (!::WriteFile(handle_.get(), bytes + done, piece, &written, nullptr)) return false;
      if (written != piece) {
        ::SetLastError(ERROR_DISK_FULL);  // a short write without an error code
        return false;
      }
      done += piece;
    }
    return true;
  }

  bool Seek(int64_t offset, SeekOrigin origin) override {
    uint64_t position = 0;
    return MovePointer(handle_.get(), offset, MethodOf(origin), position);
  }

  bool Position(uint64_t& position) override { return MovePointer(handle_.get(), 0, FILE_CURRENT, position); }

  bool Length(uint64_t& length) override {
    DWORD high = 0;
    ::SetLastError(NO_ERROR);
    const DWORD low = ::GetFileSize(handle_.get(), &high);
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return false;
    length = JoinSize(high, low);
    return true;
  }

  bool Truncate() override { return ::SetEndOfFile(handle_.get()) != FALSE; }

  bool Flush() override { return ::FlushFileBuffers(handle_.get()) != FALSE; }

  bool Close() override {
    if (!handle_) return true;
    return ::CloseHandle(handle_.release()) != FALSE;
  }

 private:
  UniqueFileHandle handle_;
};

bool HasWildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

}  // namespace

Win32FileSystem::Win32FileSystem()
    : getFileAttributesEx_(
          LookUpFunction<GetFileAttributesExFunction>(::GetModuleHandleA("kernel32.dll"), "GetFileAttributesExA")) {}

std::unique_ptr<File> Win32FileSystem::Open(const std::string& path, OpenMode mode) {
  const OpenFlags flags = FlagsOf(mode);
  UniqueFileHandle handle(::CreateFileA(path.c_str(), flags.access, flags.sharing, nullptr, flags.disposition,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return nullptr;
  return std::make_unique<Win32File>(std::move(handle));
}

bool Win32FileSystem::GetStatus(const std::string& path, FileStatus& status) {
  if (getFileAttributesEx_ != nullptr) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!getFileAttributesEx_(path.c_str(), GetFileExInfoStandard, &data)) return false;
    status.attributes = data.dwFileAttributes;
    status.size = JoinSize(data.nFileSizeHigh, data.nFileSizeLow);
    status.lastWriteTime = JoinFileTime(data.ftLastWriteTime);
    return true;
  }
  // Windows 95: the attributes say whether the path exists; a find-first on the
  // exact name (never a pattern, which could match another file) adds size and time.
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  status = FileStatus{};
  status.attributes = attributes;
  if (!HasWildcard(path)) {
    WIN32_FIND_DATAA found{};
    const UniqueFindHandle find(::FindFirstFileA(path.c_str(), &found));
    if (find) {
      status.size = JoinSize(found.nFileSizeHigh, found.nFileSizeLow);
      status.lastWriteTime = JoinFileTime(found.ftLastWriteTime);
    }
  }
  return true;
}

bool Win32FileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  return ::SetFileAttributesA(path.c_str(), attributes) != FALSE;
}

bool Win32FileSystem::DeleteFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != FALSE; }

bool Win32FileSystem::MoveFile(const std::string& from, const std::string& to, bool replaceExisting) {
  if (!replaceExisting) return ::MoveFileA(from.c_str(), to.c_str()) != FALSE;
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  if (::GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  // The Windows 95 family has MoveFileExA only as a stub: make room, then rename.
  if (!::DeleteFileA(to.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  return ::MoveFileA(from.c_str(), to.c_str()) != FALSE;
}

bool Win32FileSystem::CreateDirectory(const std::string& path) {
  return ::CreateDirectoryA(path.c_str(), nullptr) != FALSE;
}

bool Win32FileSystem::RemoveDirectory(const std::string& path) { return ::RemoveDirectoryA(path.c_str()) != FALSE; }

bool Win32FileSystem::FindFirst(const std::string& pattern) {
  WIN32_FIND_DATAA found{};
  const UniqueFindHandle find(::FindFirstFileA(pattern.c_str(), &found));
  return static_cast<bool>(find);
}

std::string Win32FileSystem::StoredName(const std::string& path) {
  if (path.find_first_of("*?") != std::string::npos) return {};  // a pattern could find another file
  WIN32_FIND_DATAA found{};
  const UniqueFindHandle find(::FindFirstFileA(path.c_str(), &found));
  if (!find) return {};
  return found.cFileName;
}

std::string Win32FileSystem::GetCurrentDirectory() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length + 1);  // the answer was the size needed
  }
}

bool Win32FileSystem::SetCurrentDirectory(const std::string& path) {
  return ::SetCurrentDirectoryA(path.c_str()) != FALSE;
}

uint32_t Win32FileSystem::LastError() { return ::GetLastError(); }
