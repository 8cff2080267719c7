// An output file that appears whole or not at all: bytes go to a temporary file
// beside the target, which takes the target's name only when Commit succeeds.
// A failed or abandoned write removes the temporary file and leaves any
// earlier file of that name as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

class ReplacingOutputFile {
 public:
  // Creates the temporary file in target's folder; throws PackError.
  explicit ReplacingOutputFile(const std::filesystem::path& target);
  ~ReplacingOutputFile();
  ReplacingOutputFile(const ReplacingOutputFile&) = delete;
  ReplacingOutputFile& operator=(const ReplacingOutputFile&) = delete;

  // Throws PackError (a full disk, an I/O error).
  void Write(const uint8_t* data, std::size_t size);
  // Flushes, gives the file the usual permissions and renames it over the target.
  void Commit();

 private:
  void Flush();
  void WriteAll(const uint8_t* data, std::size_t size);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int descriptor_ = -1;
  std::vector<uint8_t> buffer_;
  bool committed_ = false;
};
