// Finds the package behind the executable image, checks it and loads header,
// actions and file table into the engine. The bytes are untrusted: a count or
// length is held against the bytes left in the file before anything is kept.
#include "package/package_reader.h"

#include <optional>

#include "package/format.h"
#include "package/package_validation.h"
#include "ui/show_message.h"

namespace {

// Why a package was refused; each kind has its own text before message 133.
enum class ReadFault {
  None,
  CannotOpen,         // 132 with the path
  NoPackage,          // 130: no marker, or a header offset of 100 or less
  ShorterThanHeader,  // 161
  DamagedRecord,      // nothing before 133
  NoEntries,          // 131: entry count 0 or missing
  HostileName,        // 131: a name that leaves its folder
  TruncatedData,      // 161: the data area runs past the end of the file
};

[[nodiscard]] bool ReadExactly(File& file, void* buffer, uint32_t size) {
  uint32_t got = 0;
  const bool ok = file.Read(buffer, size, got);
  return ok && got == size;
}

// A u32 counts as read only when all four bytes arrived.
[[nodiscard]] bool ReadU32(File& file, uint32_t& value) {
  uint8_t bytes[4];
  if (!ReadExactly(file, bytes, sizeof bytes)) return false;
  value = format::LoadU32(bytes);
  return true;
}

uint64_t BytesLeft(File& file) {
  uint64_t length = 0;
  uint64_t position = 0;
  if (!file.Length(length) || !file.Position(position) || position > length) return 0;
  return length - position;
}

// count records of at least unitSize bytes each still fit into the file.
// Both factors are below 2^32, so the product cannot overflow.
bool FitsInRest(File& file, uint32_t count, uint32_t unitSize) {
  return uint64_t(count) * unitSize <= BytesLeft(file);
}

// Leaves the file where a read of a too-long record would have left it: at the end.
void SkipToEnd(File& file) { (void)file.Seek(0, SeekOrigin::End); }

// A fixed field: the bytes the file does not supply stay zero.
template <std::size_t N>
void ReadHeaderField(File& file, char (&field)[N]) {
  for (char& c : field) c = '\0';
  uint32_t got = 0;
  (void)file.Read(field, uint32_t(N), got);
}

void ReadHeaderField(File& file, uint32_t& field) {
  uint8_t bytes[4] = {};
  uint32_t got = 0;
  (void)file.Read(bytes, sizeof bytes, got);
  field = format::LoadU32(bytes);
}

void ReadActions(File& file, std::vector<ActionPair>& actions) {
  uint32_t count = 0;
  if (!ReadU32(file, count)) count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    ActionPair pair;
    const bool keywordRead = ReadCountedString(file, pair.keyword);
    const bool argumentRead = ReadCountedString(file, pair.argument);
    actions.push_back(std::move(pair));
    // A string that could not be read left the file at its end, so every later
    // pair would be empty; a hostile count must not make millions of them.
    if (!keywordRead || !argumentRead) break;
  }
}

bool IsMarkerAt(const uint8_t* bytes) {
  for (std::size_t i = 0; i < format::kMarkerSize; ++i) {
    if (bytes[i] != static_cast<uint8_t>(format::MarkerByte(i))) return false;
  }
  return true;
}

// The header offset behind the first marker at a 4-aligned position of the
// block whose 20 bytes all lie within the size bytes read.
std::optional<uint32_t> FindMarkerInBlock(const uint8_t* block, uint32_t size) {
  if (size < format::kMarkerRecordSize) return std::nullopt;
  for (uint32_t pos = 0; pos <= size - format::kMarkerRecordSize; pos += format::kMarkerAlignment) {
    if (IsMarkerAt(block + pos)) return format::LoadU32(block + pos + format::kMarkerSize);
  }
  return std::nullopt;
}

// Step by step as the package is laid out; the first fault ends the read.
ReadFault LoadPackage(InstallerEngine& engine) {
  engine.packageFile = engine.platform.files.Open(engine.exePath, OpenMode::ReadShareAll);
  if (!engine.packageFile) return ReadFault::CannotOpen;
  File& file = *engine.packageFile;

  const uint32_t headerOffset = FindPackageHeader(file);
  if (headerOffset < format::kMinHeaderOffset) return ReadFault::NoPackage;
  uint64_t length = 0;
  if (!file.Length(length) || length < headerOffset) return ReadFault::ShorterThanHeader;
  if (!file.Seek(headerOffset, SeekOrigin::Begin)) return ReadFault::DamagedRecord;
  if (!ReadPackageHeader(file, engine.header)) return ReadFault::DamagedRecord;

  uint32_t count = 0;
  if (!ReadU32(file, count) || count == 0) return ReadFault::NoEntries;
  // More entries than the file can hold: the table is cut short, whatever the
  // count says, so it is reported as an entry that cannot be read.
  if (!FitsInRest(file, count, format::kMinFileEntrySize)) return ReadFault::DamagedRecord;
  engine.entries.assign(count, FileEntry{});
  engine.entryCount = count;
  for (FileEntry& entry : engine.entries) {
    if (!ReadFileEntry(file, entry)) return ReadFault::DamagedRecord;
  }
  uint64_t position = 0;
  if (!file.Position(position)) return ReadFault::DamagedRecord;
  engine.dataStart = static_cast<uint32_t>(position);

  if (!HasSafeNames(engine.platform.codePage, engine.header, engine.entries)) return ReadFault::HostileName;
  if (!DataAreaFits(engine.entries, engine.dataStart, length)) return ReadFault::TruncatedData;
  return ReadFault::None;
}

// The text that goes before message 133.
std::string FaultText(UserInterface& ui, ReadFault fault, const std::string& exePath) {
  switch (fault) {
    case ReadFault::CannotOpen:
      return FormatMessageId(ui, msg::kOpenFailed, exePath);
    case ReadFault::NoPackage:
      return ui.LoadMessage(msg::kDataError);
    case ReadFault::ShorterThanHeader:
    case ReadFault::TruncatedData:
      return ui.LoadMessage(msg::kSizeDataError);
    case ReadFault::NoEntries:
    case ReadFault::HostileName:
      return ui.LoadMessage(msg::kSettingsDataError);
    case ReadFault::DamagedRecord:
    case ReadFault::None:
      break;
  }
  return {};
}

}  // namespace

int ReadPackage(InstallerEngine& engine) {
  const ReadFault fault = LoadPackage(engine);
  if (fault == ReadFault::None) return 1;
  UserInterface& ui = engine.platform.ui;
  ShowMessage(ui, FaultText(ui, fault, engine.exePath) + ui.LoadMessage(msg::kMaybeDamaged), win32::kMbOk);
  return 0;
}

uint32_t FindPackageHeader(File& file) {
  uint64_t length = 0;
  if (!file.Length(length) || !file.Seek(0, SeekOrigin::Begin)) return 0;
  uint32_t remaining = static_cast<uint32_t>(length);  // the low 32 bits, as a 32-bit installer sees it
  std::vector<uint8_t> block(format::kSearchBlockSize);
  while (remaining > 0) {
    uint32_t got = 0;
    const bool ok = file.Read(block.data(), format::kSearchBlockSize, got);
    remaining = remaining > format::kSearchBlockSize ? remaining - format::kSearchBlockSize : 0;
    if (const auto headerOffset = FindMarkerInBlock(block.data(), got)) return *headerOffset;
    if (!ok || got == 0) break;
  }
  return 0;
}

bool ReadPackageHeader(File& file, PackageHeader& header) {
  uint32_t signature = 0;
  uint32_t version = 0;
  if (!ReadU32(file, signature) || signature != format::kSignature) return false;
  if (!ReadU32(file, version) || version != format::kVersion) return false;
  ForEachHeaderField(header, [&file](auto& field) { ReadHeaderField(file, field); });
  ReadActions(file, header.actions);
  return true;
}

bool ReadFileEntry(File& file, FileEntry& entry) {
  return ReadCountedString(file, entry.name) && ReadCountedString(file, entry.shortcutName) &&
         ReadChunkList(file, entry.chunks) && ReadU32(file, entry.size) && ReadU32(file, entry.reserved) &&
         ReadU32(file, entry.flags);
}

bool ReadChunkList(File& file, std::vector<ChunkRecord>& chunks) {
  uint32_t count = 0;
  if (!ReadU32(file, count)) return false;
  if (!FitsInRest(file, count, format::kChunkRecordSize)) {
    SkipToEnd(file);
    return false;
  }
  chunks.reserve(chunks.size() + count);
  for (uint32_t i = 0; i < count; ++i) {
    ChunkRecord chunk;
    if (!ReadU32(file, chunk.unpackedSize) || !ReadU32(file, chunk.storedSize)) return false;
    chunks.push_back(chunk);
  }
  return true;
}

bool ReadCountedString(File& file, std::string& text) {
  uint32_t length = 0;
  if (!ReadU32(file, length)) return false;
  if (!FitsInRest(file, length, 1)) {
    SkipToEnd(file);
    return false;
  }
  std::string bytes(length, '\0');
  if (length != 0 && !ReadExactly(file, bytes.data(), length)) return false;
  const std::size_t end = bytes.find('\0');
  if (end != std::string::npos) bytes.resize(end);
  text = std::move(bytes);
  return true;
}
