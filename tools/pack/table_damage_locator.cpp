// The reader's steps, each remembering the offset it started at.
#include "tools/pack/table_damage_locator.h"

#include <vector>

#include "package/format.h"
#include "package/package_reader.h"
#include "package/package_validation.h"
#include "tools/common/native_file.h"
#include "tools/pack/data_area_reader.h"
#include "tools/pack/display_text.h"

namespace {
// A failed position query is ignored and yields 0, so a report would then name offset 0.
uint64_t PositionOf(File& file) {
  uint64_t position = 0;
  (void)file.Position(position);
  return position;
}

// Run follows the reader's order. Entries fills entries_, entryOffsets_ and dataStart_, which
// Names and DataExtent then rely on, so the steps cannot be reordered.
class TableWalk {
 public:
  TableWalk(File& file, uint64_t length, unsigned codePage)
      : file_(file), length_(length), codePage_(codePage), page_(CodePage::ForNumber(codePage)) {}

  std::optional<TableDamage> Run() {
    const uint32_t headerOffset = FindPackageHeader(file_);
    // An offset below the minimum means no marker was found; that damage has no offset.
    if (headerOffset < format::kMinHeaderOffset)
      return TableDamage{std::nullopt, "no package marker at a 4-aligned offset within one 10240-byte block"};
    if (headerOffset > length_)
      return At(headerOffset, "the header offset lies beyond the end of the file (" + std::to_string(length_) +
                                  " bytes)");
    // A successful header read leaves the file just past the header, where Entries expects the
    // entry count.
    if (!file_.Seek(headerOffset, SeekOrigin::Begin) || !ReadPackageHeader(file_, header_))
      return At(headerOffset, "the package signature or version is wrong");
    if (auto damage = Entries()) return damage;
    if (auto damage = Names()) return damage;
    return DataExtent();
  }

 private:
  static std::optional<TableDamage> At(uint64_t offset, const std::string& description) {
    return TableDamage{offset, description};
  }

  std::optional<TableDamage> Entries() {
    // Taken before the count is read, so every complaint about the count points at its first byte.
    const uint64_t countOffset = PositionOf(file_);
    uint8_t bytes[4];
    uint32_t got = 0;
    if (!file_.Read(bytes, sizeof bytes, got) || got != sizeof bytes)
      return At(countOffset, "the file ends before the entry count");
    const uint32_t count = format::LoadU32(bytes);
    if (count == 0) return At(countOffset, "the entry count is 0");
    // Refuses a count that could not fit before entries_ is sized to it. The 32-bit count times
    // the minimum entry size cannot overflow 64 bits.
    if (uint64_t(count) * format::kMinFileEntrySize > length_ - PositionOf(file_))
      return At(countOffset, "the entry count " + std::to_string(count) + " cannot fit into the rest of the file");
    // entryOffsets_ grows in step with the entries read, so index i gives entry i's starting
    // offset.
    entries_.assign(count, FileEntry{});
    for (uint32_t i = 0; i < count; ++i) {
      entryOffsets_.push_back(PositionOf(file_));
      if (!ReadFileEntry(file_, entries_[i]))
        return At(entryOffsets_.back(), "file-table entry " + std::to_string(i + 1) +
                                            " cannot be read: the file ends inside it or its counts exceed the file");
    }
    // The data area starts right after the last entry.
    dataStart_ = PositionOf(file_);
    return std::nullopt;
  }

  std::string Quoted(const std::string& text) const { return '"' + ToDisplayText(text, codePage_) + '"'; }

  // Checks run in entry order, each entry's name before its shortcut, and the first failure wins.
  // The whole-table shortcut-action check gives no offset, because no single record is at fault.
  std::optional<TableDamage> Names() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const FileEntry& entry = entries_[i];
      const std::string label = "entry " + std::to_string(i + 1) + " ";
      if (!StaysInsideFolder(page_, entry.name))
        return At(entryOffsets_[i], label + Quoted(entry.name) + " would be written outside the install folder");
      // A shortcut name is checked only when the entry asks for a shortcut and names one.
      if ((entry.flags & ENTRY_MAKE_SHORTCUT) && !entry.shortcutName.empty() &&
          !StaysInsideFolder(page_, entry.shortcutName))
        return At(entryOffsets_[i], label + "has a shortcut " + Quoted(entry.shortcutName) +
                                        " outside the desktop folder");
    }
    if (!HasSafeNames(page_, header_, entries_))
      return TableDamage{std::nullopt, "an A_SCUT_DEL action names a shortcut outside the desktop folder"};
    return std::nullopt;
  }

  // Chunks lie end to end in entry order from dataStart_. With dataStart_ 0x1000 and chunks of
  // 0x200 and 0x300 bytes in a 0x1400-byte file, the second chunk starts at 0x1200, ends at 0x1500
  // and is reported at 0x1200.
  std::optional<TableDamage> DataExtent() {
    uint64_t offset = dataStart_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      for (std::size_t c = 0; c < entries_[i].chunks.size(); ++c) {
        const uint64_t end = offset + entries_[i].chunks[c].storedSize;
        if (end > length_)
          return At(offset, "entry " + std::to_string(i + 1) + " " + Quoted(entries_[i].name) + ", chunk " +
                                std::to_string(c + 1) + ": its data runs to " + HexOffset(end) +
                                ", past the end of the file at " + HexOffset(length_));
        offset = end;
      }
    }
    return std::nullopt;
  }

  File& file_;
  uint64_t length_;
  unsigned codePage_;
  CodePage page_;
  PackageHeader header_;
  std::vector<FileEntry> entries_;
  std::vector<uint64_t> entryOffsets_;
  uint64_t dataStart_ = 0;
};
}  // namespace

// A file that cannot be opened or measured yields nothing, the same result as a sound layout.
std::optional<TableDamage> LocateTableDamage(const std::string& path, unsigned codePage) {
  auto file = NativeFile::OpenForReading(path);
  uint64_t length = 0;
  if (!file || !file->Length(length)) return std::nullopt;
  return TableWalk(*file, length, codePage).Run();
}
