// Finds the package behind the executable image, checks it and loads header,
// actions and file table. The bytes are untrusted: a count or length is held
// against the bytes left in the file before anything is kept.
#include "package/package_reader.h"

#include <optional>

#include "package/format.h"
#include "package/package_validation.h"

namespace {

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
bool FitsInRest(File& file, uint32_t count, uint32_t unitSize) { return uint64_t(count) * unitSize <= BytesLeft(file); }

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

uint64_t PositionOf(File& file) {
  uint64_t position = 0;
  (void)file.Position(position);
  return position;
}

Fault At(FaultKind what, uint64_t offset) {
  Fault fault{what};
  fault.offset = offset;
  return fault;
}

StepFault ReadFileTable(File& file, LoadedPackage& package, std::vector<uint64_t>& entryOffsets) {
  const uint64_t countOffset = PositionOf(file);
  uint32_t count = 0;
  if (!ReadU32(file, count)) return At(FaultKind::EntryCountMissing, countOffset);
  if (count == 0) return At(FaultKind::EntryCountZero, countOffset);
  // More entries than the file can hold: the table is cut short, whatever the
  // count says, so it is reported as an entry that cannot be read.
  if (!FitsInRest(file, count, format::kMinFileEntrySize)) {
    Fault fault = At(FaultKind::EntryCountTooLarge, countOffset);
    fault.value = count;
    return fault;
  }
  package.entries.assign(count, FileEntry{});
  package.entryCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    entryOffsets.push_back(PositionOf(file));
    if (!ReadFileEntry(file, package.entries[i])) {
      Fault fault = At(FaultKind::EntryUnreadable, entryOffsets.back());
      fault.entry = i;
      return fault;
    }
  }
  return std::nullopt;
}

}  // namespace

StepFault LoadPackage(FileSystem& files, const CodePage& page, const std::string& exePath, LoadedPackage& package) {
  package.file = files.Open(exePath, OpenMode::ReadShareAll);
  if (!package.file) return Fault::About(FaultKind::PackageCannotOpen, exePath);
  File& file = *package.file;

  const uint32_t headerOffset = FindPackageHeader(file);
  if (headerOffset < format::kMinHeaderOffset) return Fault::Of(FaultKind::NoPackageMarker);
  uint64_t& length = package.length;
  if (!file.Length(length) || length < headerOffset) {
    Fault fault = At(FaultKind::HeaderBeyondEnd, headerOffset);
    fault.value = length;
    return fault;
  }
  if (!file.Seek(headerOffset, SeekOrigin::Begin) || !ReadPackageHeader(file, package.header))
    return At(FaultKind::BadSignature, headerOffset);
  // Where each record starts, to say where a name is refused.
  std::vector<uint64_t> entryOffsets;
  if (StepFault fault = ReadFileTable(file, package, entryOffsets)) return fault;
  uint64_t position = 0;
  if (!file.Position(position)) return At(FaultKind::EntryUnreadable, length);
  package.dataStart = static_cast<uint32_t>(position);

  if (StepFault fault = FindUnsafeName(page, package.header, package.entries)) {
    if (fault->entry != kNoIndex) fault->offset = entryOffsets[fault->entry];
    return fault;
  }
  return FindDataBeyondEnd(package.entries, package.dataStart, length);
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
