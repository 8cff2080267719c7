// The byte layout of the package behind the executable, described once:
// marker, header block widths, record sizes and the packed-stream header.
// All integers are unsigned 32-bit little-endian, with no padding anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace format {

// The installer keeps "OVAT2IDK"; the marker is its last four bytes then its
// first four, twice over, so the stub's image never holds the marker itself.
inline constexpr std::string_view kMarkerSeed = "OVAT2IDK";
inline constexpr std::size_t kMarkerSize = 16;
// Byte i (0..15) of the marker, taken from the seed at run time, so that no
// 16-byte copy of the marker is ever compiled into the stub.
inline char MarkerByte(std::size_t i) { return kMarkerSeed[(i + 4) % kMarkerSeed.size()]; }
inline constexpr std::size_t kMarkerRecordSize = kMarkerSize + 4;  // marker + header offset
inline constexpr uint32_t kMarkerAlignment = 4;
inline constexpr uint32_t kSearchBlockSize = 10240;
inline constexpr uint32_t kMinHeaderOffset = 101;  // offsets of 100 or less mean "no package"

inline constexpr uint32_t kSignature = 324785;  // 0x0004F4B1
inline constexpr uint32_t kVersion = 1;

// Widths of the fixed header block, in file order.
inline constexpr std::size_t kTitleWidth = 182;
inline constexpr std::size_t kInformationWidth = 362;
inline constexpr std::size_t kLaunchProgramWidth = 260;
inline constexpr std::size_t kLaunchArgumentsWidth = 260;
inline constexpr std::size_t kProductKeyNameWidth = 128;
inline constexpr std::size_t kMakerKeyNameWidth = 21;
inline constexpr std::size_t kReserved1Width = 21;
inline constexpr std::size_t kReserved2Width = 5;
inline constexpr std::size_t kEditionKeyNameWidth = 128;
inline constexpr std::size_t kReserved3Width = 22;
inline constexpr std::size_t kTargetExeNamesWidth = 64;
inline constexpr std::size_t kUninstallDisplayNameWidth = 128;
inline constexpr std::size_t kDefaultInstallDirWidth = 128;
inline constexpr std::size_t kHeaderBlockSize = 1717;
static_assert(kTitleWidth + kInformationWidth + kLaunchProgramWidth + kLaunchArgumentsWidth + kProductKeyNameWidth +
                  kMakerKeyNameWidth + kReserved1Width + kReserved2Width + kEditionKeyNameWidth + kReserved3Width +
                  kTargetExeNamesWidth + kUninstallDisplayNameWidth + kDefaultInstallDirWidth + 4 + 4 ==
              kHeaderBlockSize);

// Two empty counted strings, a chunk count of 0, size, reserved and flags.
inline constexpr uint32_t kMinFileEntrySize = 24;
inline constexpr uint32_t kChunkRecordSize = 8;

inline constexpr uint32_t kEntryMakeShortcut = 0x00020000;
inline constexpr uint32_t kEntrySkipData = 0x01000000;

// Packed stream: magic, decoded size, code length, 256-byte table, bit stream.
// The magic is "LWC" 0x1A; readers and writers take it as one u32, as they do
// every other field.
inline constexpr uint32_t kStreamMagicValue = 0x1A43574C;
// The same four bytes in file order, for byte-wise comparison.
inline constexpr uint8_t kStreamMagic[4] = {uint8_t(kStreamMagicValue), uint8_t(kStreamMagicValue >> 8),
                                            uint8_t(kStreamMagicValue >> 16), uint8_t(kStreamMagicValue >> 24)};
static_assert(kStreamMagic[0] == 'L' && kStreamMagic[1] == 'W' && kStreamMagic[2] == 'C' && kStreamMagic[3] == 0x1A);

inline constexpr std::size_t kStreamMagicOffset = 0;
inline constexpr std::size_t kStreamDecodedSizeOffset = 4;  // bytes the stream decodes to
inline constexpr std::size_t kStreamCodeLengthOffset = 8;   // bytes of bit stream after the header
inline constexpr std::size_t kStreamTableOffset = 12;       // literal index -> byte value
inline constexpr std::size_t kStreamTableSize = 256;
inline constexpr uint32_t kStreamCodeOffset = 268;  // where the bit stream starts
inline constexpr uint32_t kStreamHeaderSize = kStreamCodeOffset;
static_assert(kStreamMagicOffset + sizeof kStreamMagic == kStreamDecodedSizeOffset);
static_assert(kStreamDecodedSizeOffset + 4 == kStreamCodeLengthOffset);
static_assert(kStreamCodeLengthOffset + 4 == kStreamTableOffset);
static_assert(kStreamTableOffset + kStreamTableSize == kStreamCodeOffset);

// The bit stream is a run of numbers. One below kStreamMatchBase is a literal,
// the table index of its byte; one from kStreamMatchBase on is a match reaching
// back (number - kStreamMatchBase) bytes, and the next number is its length
// less kStreamMinMatchLength.
inline constexpr uint32_t kStreamMatchBase = kStreamTableSize;
inline constexpr uint32_t kStreamMinMatchLength = 3;

// The header actions the installer carries out; it passes over any other.
inline constexpr std::string_view kDeleteShortcutKeyword = "A_SCUT_DEL";     // argument: a desktop shortcut
inline constexpr std::string_view kTakeOverListKeyword = "A_UPDATEZB_INFO";  // takes over the install folder's list

// Settings that ride in the action list: installers that do not know a
// keyword pass over its pair, so a package carrying one still installs there.
// The pause after each entry, in milliseconds as decimal digits.
inline constexpr std::string_view kEntryPauseKeyword = "A_ENTRY_PAUSE";
inline constexpr uint32_t kDefaultEntryPauseMs = 1000;  // a package that says nothing
inline constexpr uint32_t kMaxEntryPauseMs = 60000;

inline uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace format
