// Builds installers for tests in code, never as binary blobs: header texts,
// actions and file entries with their chunks, laid out by the real package
// writer behind a small stub. Texts are bytes as the installer sees them: pass
// Cp932("...") for Japanese.
//
//   std::vector<uint8_t> exe = PackageBuilder()
//       .Title(Cp932("更新"))
//       .Target("Maker", "Product")               // makerKeyName, productKeyName
//       .Action("A_SCUT_DEL", "Old game")
//       .File("Readme.txt", "hello")              // one stored chunk
//       .File("data\\big.bin", bigText, 4096)     // stored chunks of 4096 bytes
//       .Shortcut(Cp932("ゲーム"))                  // ENTRY_MAKE_SHORTCUT on the last entry
//       .Entry("packed.bin").Chunk(5049, stream)  // a raw chunk: unpacked size, stored bytes
//       .Build();
//
// Entry-level calls (Shortcut, Flags, Chunk, Size, Reserved) act on the entry
// added last. An entry's size is the sum of its chunks' unpacked sizes unless
// Size() sets it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "package/package_writer.h"

std::vector<uint8_t> ToBytes(std::string_view text);

// Where the records of a built installer lie, for tests that damage them.
struct BuiltInstaller {
  std::vector<uint8_t> bytes;
  uint32_t markerOffset = 0;
  uint32_t headerOffset = 0;      // H: the signature
  uint32_t entryCountOffset = 0;  // the u32 entry count after the actions
  uint32_t dataStart = 0;         // first chunk byte, just after the file table
};

class PackageBuilder {
 public:
  // The stub is 256 bytes starting with "MZ" unless set; the package then
  // starts at 256 and its header at 276.
  PackageBuilder& Stub(std::vector<uint8_t> stub);

  // Fixed header fields; a text longer than its field throws.
  PackageBuilder& Title(std::string_view text);
  PackageBuilder& Information(std::string_view text);
  PackageBuilder& LaunchProgram(std::string_view program, std::string_view arguments = {});
  PackageBuilder& Target(std::string_view makerKeyName, std::string_view productKeyName,
                         std::string_view editionKeyName = {});
  PackageBuilder& TargetExeNames(std::string_view text);
  PackageBuilder& UninstallDisplayName(std::string_view text);
  PackageBuilder& DefaultInstallDir(std::string_view text);
  PackageBuilder& RequiresEdition(uint32_t value);
  // Any other header detail, edited in place.
  PackageHeader& Header() { return package_.header; }

  PackageBuilder& Action(std::string keyword, std::string argument);

  // An entry whose content is stored as it is: in chunks of chunkSize bytes
  // (0: one chunk); empty content gives no chunk at all.
  PackageBuilder& File(std::string name, std::string_view content, uint32_t chunkSize = 0);
  // An entry without chunks (size 0), to be filled with Chunk().
  PackageBuilder& Entry(std::string name);
  // Appends a chunk to the last entry: storedSize is stored.size(). Equal sizes
  // mean stored bytes; a packed stream gives its decoded size.
  PackageBuilder& Chunk(uint32_t unpackedSize, std::vector<uint8_t> stored);
  PackageBuilder& Shortcut(std::string shortcutName);
  PackageBuilder& Flags(uint32_t flags);  // added to the last entry's flags
  PackageBuilder& Size(uint32_t size);
  PackageBuilder& Reserved(uint32_t reserved);

  const PackageToWrite& Package() const { return package_; }
  std::vector<uint8_t> Build() const;
  BuiltInstaller BuildWithLayout() const;

 private:
  EntryToWrite& Last();

  std::vector<uint8_t> stub_;
  bool stubSet_ = false;
  PackageToWrite package_;
  std::vector<bool> sizeSet_;
};
