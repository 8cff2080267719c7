// Files and folders as the core sees them. Every operation reports failure by
// its result and leaves the Win32 error code in LastError(), as the system does;
// nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The open modes the installer uses.
enum class OpenMode {
  ReadShareAll,        // read only, others may read and write (the package)
  ReadDenyWrite,       // read only, others may read but not write
  ReadWriteDenyWrite,  // read and write an existing file, others may only read
  CreateDenyWrite,     // create or truncate, read and write, others may only read
  CreateExclusive,     // create or truncate, read and write, no sharing (output files)
};

enum class SeekOrigin { Begin, Current, End };

class File {
 public:
  virtual ~File() = default;
  // Reads up to size bytes; got receives how many arrived (0 at the end). False
  // on an error, with got set to what arrived before it.
  [[nodiscard]] virtual bool Read(void* buffer, uint32_t size, uint32_t& got) = 0;
  // Writes all size bytes; false on an error or a short write (a full disk).
  [[nodiscard]] virtual bool Write(const void* data, uint32_t size) = 0;
  [[nodiscard]] virtual bool Seek(int64_t offset, SeekOrigin origin) = 0;
  [[nodiscard]] virtual bool Position(uint64_t& position) = 0;
  [[nodiscard]] virtual bool Length(uint64_t& length) = 0;
  // Ends the file at the current position.
  [[nodiscard]] virtual bool Truncate() = 0;
  // Puts what was written so far on the disk itself, past the system's cache,
  // so that it survives a power cut (FlushFileBuffers).
  [[nodiscard]] virtual bool Flush() = 0;
  // Flushes and closes; false when buffered data could not be written.
  [[nodiscard]] virtual bool Close() = 0;
};

struct FileStatus {
  uint32_t attributes = 0;
  uint64_t size = 0;
  int64_t lastWriteTime = 0;  // FILETIME as one 64-bit count
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Null on failure, with LastError() set.
  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
  // False, without it being an error, when the path does not exist.
  virtual bool GetStatus(const std::string& path, FileStatus& status) = 0;
  virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  // Renames a file or folder; replaceExisting lets it take the place of an
  // existing file in one step.
  virtual bool MoveFile(const std::string& from, const std::string& to, bool replaceExisting) = 0;
  virtual bool CreateDirectory(const std::string& path) = 0;
  virtual bool RemoveDirectory(const std::string& path) = 0;
  // True when a find-first on the pattern finds an entry.
  virtual bool FindFirst(const std::string& pattern) = 0;
  // The name of the file or folder at path (no wildcards) as the file system
  // stores it, letter case included, without its folder; empty when it cannot
  // tell. A file that is renamed and later put back gets its own name again.
  virtual std::string StoredName(const std::string& path) {
    (void)path;
    return {};
  }
  virtual std::string GetCurrentDirectory() = 0;
  virtual bool SetCurrentDirectory(const std::string& path) = 0;
  virtual uint32_t LastError() = 0;
};
