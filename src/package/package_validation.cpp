// Name and data-area checks of a package whose file table has been read.
#include "package/package_validation.h"

// Entries are judged in table order and the first refusal is returned. The fault is built before
// the tests, so both name refusals carry the entry index, which LoadPackage turns into the
// record's file offset.
StepFault FindUnsafeName(const CodePage& page, const PackageHeader& header, const std::vector<FileEntry>& entries) {
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const FileEntry& entry = entries[i];
    Fault fault{FaultKind::NameOutsideFolder};
    fault.entry = i;
    if (!StaysInsideFolder(page, entry.name)) {
      fault.subject = entry.name;
      return fault;
    }
    // A shortcut name is judged only when the flag is set and the name is not empty; an empty name
    // makes nothing, so it passes.
    const bool makesShortcut = (entry.flags & ENTRY_MAKE_SHORTCUT) != 0 && !entry.shortcutName.empty();
    if (makesShortcut && !StaysInsideFolder(page, entry.shortcutName)) {
      fault.what = FaultKind::ShortcutOutsideDesktop;
      fault.subject = entry.shortcutName;
      return fault;
    }
  }
  // Deleted shortcuts are judged only after every entry has passed, and their fault names the
  // argument rather than an entry.
  for (const ActionPair& action : header.actions) {
    const bool deletesShortcut = action.keyword == format::kDeleteShortcutKeyword && !action.argument.empty();
    if (deletesShortcut && !StaysInsideFolder(page, action.argument))
      return Fault::About(FaultKind::DeletedShortcutOutsideDesktop, action.argument);
  }
  return std::nullopt;
}

bool HasSafeNames(const CodePage& page, const PackageHeader& header, const std::vector<FileEntry>& entries) {
  return !FindUnsafeName(page, header, entries);
}

StepFault FindDataBeyondEnd(const std::vector<FileEntry>& entries, uint32_t dataStart, uint64_t fileLength) {
  // Tested after every chunk, so the sum stays below fileLength + 2^32.
  uint64_t offset = dataStart;
  // Chunks lie back to back in entry order, so offset is dataStart plus all earlier stored sizes.
  // Example: dataStart 1000, chunks of 300 and 800, fileLength 2000: 1300 fits, 2100 does not,
  // giving offset 1300, value 2100 and chunk 1.
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const std::vector<ChunkRecord>& chunks = entries[i].chunks;
    for (uint32_t c = 0; c < chunks.size(); ++c) {
      const uint64_t end = offset + chunks[c].storedSize;
      if (end > fileLength) {
        Fault fault{FaultKind::DataBeyondEnd};
        fault.offset = offset;
        fault.entry = i;
        fault.chunk = c;
        fault.value = end;
        return fault;
      }
      offset = end;
    }
  }
  return std::nullopt;
}

bool DataAreaFits(const std::vector<FileEntry>& entries, uint32_t dataStart, uint64_t fileLength) {
  return !FindDataBeyondEnd(entries, dataStart, fileLength);
}
