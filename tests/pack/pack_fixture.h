// Small on-disk fixtures for the pack command tests: a temporary folder that
// removes itself, file helpers, a stub, and a silent progress reporter.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace pack_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pack-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& Path() const { return path_; }
  fs::path operator/(std::string_view relative) const { return path_ / fs::path(std::string(relative)); }

 private:
  fs::path path_;
};

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const fs::path& path, std::string_view text) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

inline Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline Bytes RandomBytes(std::size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Text that packs well: lines of words from a small vocabulary.
inline Bytes ProseBytes(std::size_t size, uint32_t seed) {
  static constexpr const char* kWords[] = {"map ", "tile ", "grass ", "water ", "stone ", "tree ", "hill ", "\n"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += kWords[random() % std::size(kWords)];
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// The fields of a PE header that decide what kind of program a stub is.
struct PeFields {
  uint16_t machine = 0x014C;          // i386
  uint16_t characteristics = 0x0102;  // executable image, 32-bit machine
  uint16_t magic = 0x010B;            // PE32
  uint16_t subsystem = 2;             // Windows GUI
};

// A stand-in for installer.exe: a DOS header, a PE header with the given
// fields, and bytes that hold no package marker.
inline Bytes StubBytes(const PeFields& fields = {}) {
  Bytes stub(3000);
  for (std::size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<uint8_t>(i * 7);
  auto put16 = [&](std::size_t at, uint16_t value) {
    stub[at] = static_cast<uint8_t>(value);
    stub[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  constexpr std::size_t pe = 0x80;
  stub[0] = 'M';
  stub[1] = 'Z';
  put16(0x3C, pe);
  put16(0x3E, 0);
  stub[pe] = 'P';
  stub[pe + 1] = 'E';
  put16(pe + 2, 0);
  put16(pe + 4, fields.machine);
  put16(pe + 4 + 16, 224);  // size of the optional header
  put16(pe + 4 + 18, fields.characteristics);
  put16(pe + 24, fields.magic);
  put16(pe + 24 + 68, fields.subsystem);
  return stub;
}

// Every regular file below root by its generic relative path, with its bytes.
inline std::vector<std::pair<std::string, Bytes>> TreeContents(const fs::path& root) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& item : fs::recursive_directory_iterator(root))
    if (item.is_regular_file())
      files.emplace_back(fs::relative(item.path(), root).generic_string(), ReadBytes(item.path()));
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace pack_test
