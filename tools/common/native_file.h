// Read-only access to real files through the core's File and FileSystem
// interfaces, so that the native tools run the installer's own reader code on
// installers lying on disk. Nothing here writes, creates or deletes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

// One open file descriptor, closed by the destructor.
class NativeFile final : public File {
 public:
  explicit NativeFile(int descriptor) : descriptor_(descriptor) {}
  ~NativeFile() override;
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  // Opens path for reading; null when it cannot be opened (errno is kept).
  static std::unique_ptr<NativeFile> OpenForReading(const std::string& path);

  [[nodiscard]] bool Read(void* buffer, uint32_t size, uint32_t& got) override;
  [[nodiscard]] bool Write(const void* data, uint32_t size) override;  // always false
  [[nodiscard]] bool Seek(int64_t offset, SeekOrigin origin) override;
  [[nodiscard]] bool Position(uint64_t& position) override;
  [[nodiscard]] bool Length(uint64_t& length) override;
  [[nodiscard]] bool Truncate() override;               // always false
  [[nodiscard]] bool Flush() override { return true; }  // reading only: nothing to put on the disk
  [[nodiscard]] bool Close() override;

 private:
  int descriptor_;
};

// Opens real files for reading and answers status queries; every operation
// that would change the disk fails with ERROR_ACCESS_DENIED.
class NativeReadOnlyFileSystem final : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool GetStatus(const std::string& path, FileStatus& status) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  bool DeleteFile(const std::string& path) override;
  bool MoveFile(const std::string& from, const std::string& to, bool replaceExisting) override;
  bool CreateDirectory(const std::string& path) override;
  bool RemoveDirectory(const std::string& path) override;
  bool FindFirst(const std::string& pattern) override;
  std::string GetCurrentDirectory() override;
  bool SetCurrentDirectory(const std::string& path) override;
  uint32_t LastError() override { return lastError_; }

 private:
  bool Refuse();
  uint32_t lastError_ = 0;
};

// The Win32 error code closest to an errno value.
uint32_t Win32ErrorFromErrno(int error);
