// An output file that appears whole or not at all: bytes go to a temporary file
// in the target's folder, which takes the target's name only when Commit
// succeeds. A failed or abandoned write leaves any earlier file of that name
// as it was and no temporary file behind, even when the process is killed:
// where the system allows, the temporary file has no name until Commit, and
// otherwise SIGINT, SIGTERM and SIGHUP remove it (see RemoveTemporaryFilesOnSignals).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

class ReplacingOutputFile {
 public:
  // Sync: Commit waits until the data is on disk. Deferred: it does not; the
  // caller syncs once for many files (SyncFileSystemOf).
  enum class Durability { Sync, Deferred };

  // Creates the temporary file in target's folder; throws PackError.
  explicit ReplacingOutputFile(const std::filesystem::path& target, Durability durability = Durability::Sync);
  ~ReplacingOutputFile();
  ReplacingOutputFile(const ReplacingOutputFile&) = delete;
  ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;

  // Throws PackError (a full disk, an I/O error).
  void Write(const uint8_t* data, std::size_t size);
  // Writes over bytes already written, at offset from the start.
  void WriteAt(uint64_t offset, const uint8_t* data, std::size_t size);
  // Flushes, gives the file the usual permissions and renames it over the target.
  void Commit();

 private:
  void Flush();
  void WriteAll(const uint8_t* data, std::size_t size);
  void GiveName();

  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty while the file has no name
  Durability durability_;
  int descriptor_ = -1;
  std::vector<uint8_t> buffer_;
  bool committed_ = false;
};

// Installs handlers for SIGINT, SIGTERM and SIGHUP that remove the named
// temporary files of every ReplacingOutputFile, then end the process as the
// signal would have. For programs, not libraries: call once from main.
void RemoveTemporaryFilesOnSignals();

// Waits until everything written to the file system holding path is on disk.
void SyncFileSystemOf(const std::filesystem::path& path);
