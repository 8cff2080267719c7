// Name and data-area checks of a package whose file table has been read.
#include "package/package_validation.h"

bool HasSafeNames(const CodePage& page, const PackageHeader& header, const std::vector<FileEntry>& entries) {
  for (const FileEntry& entry : entries) {
    if (!StaysInsideFolder(page, entry.name)) return false;
    const bool makesShortcut = (entry.flags & ENTRY_MAKE_SHORTCUT) != 0 && !entry.shortcutName.empty();
    if (makesShortcut && !StaysInsideFolder(page, entry.shortcutName)) return false;
  }
  for (const ActionPair& action : header.actions) {
    const bool deletesShortcut = action.keyword == format::kDeleteShortcutKeyword && !action.argument.empty();
    if (deletesShortcut && !StaysInsideFolder(page, action.argument)) return false;
  }
  return true;
}

bool DataAreaFits(const std::vector<FileEntry>& entries, uint32_t dataStart, uint64_t fileLength) {
  // Tested after every chunk, so the sum stays below fileLength + 2^32.
  uint64_t end = dataStart;
  for (const FileEntry& entry : entries) {
    for (const ChunkRecord& chunk : entry.chunks) {
      end += chunk.storedSize;
      if (end > fileLength) return false;
    }
  }
  return true;
}
