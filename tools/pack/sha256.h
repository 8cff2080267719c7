// SHA-256 of a file, for the build summary: publishers put the hash beside
// the installer they publish, and scripts compare it with what was uploaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class Sha256 {
 public:
  Sha256();
  void Update(const uint8_t* data, std::size_t size);
  // Lower-case hex; the object is spent afterwards.
  std::string HexDigest();

 private:
  void Block(const uint8_t* block);
  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  uint64_t totalBytes_ = 0;
};

// Throws PackError when the file cannot be read.
std::string FileSha256(const std::filesystem::path& path);
