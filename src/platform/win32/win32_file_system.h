// Files and folders through the Win32 -A calls, in the system's ANSI code page.
#pragma once

#include "platform/file_system.h"
#include "platform/win32/win32_api.h"

class Win32FileSystem final : public FileSystem {
 public:
  Win32FileSystem();

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool GetStatus(const std::string& path, FileStatus& status) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  bool DeleteFile(const std::string& path) override;
  bool MoveFile(const std::string& from, const std::string& to, bool replaceExisting) override;
  bool CreateDirectory(const std::string& path) override;
  bool RemoveDirectory(const std::string& path) override;
  bool FindFirst(const std::string& pattern) override;
  std::string StoredName(const std::string& path) override;
  std::string GetCurrentDirectory() override;
  bool SetCurrentDirectory(const std::string& path) override;
  uint32_t LastError() override;

 private:
  using GetFileAttributesExFunction = BOOL(WINAPI*)(LPCSTR, GET_FILEEX_INFO_LEVELS, LPVOID);
  // Missing on Windows 95, so looked up at run time; null there.
  GetFileAttributesExFunction getFileAttributesEx_;
};
