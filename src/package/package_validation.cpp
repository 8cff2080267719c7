// Name and data-area checks of a package whose file table has been read.
#include "package/package_validation.h"

#include <string>

#include "common/path_text.h"

namespace {

// A component that is empty or only dots and blanks is "", "." or ".." once
// Windows has trimmed it.
class ComponentCheck {
 public:
  void Add(bool dotOrBlank) {
    empty_ = false;
    trimmable_ = trimmable_ && dotOrBlank;
  }
  bool Acceptable() const { return !empty_ && !trimmable_; }
  void Reset() {
    empty_ = true;
    trimmable_ = true;
  }

 private:
  bool empty_ = true;
  bool trimmable_ = true;
};
}  // namespace

bool StaysInsideFolder(const CodePage& page, std::string_view path) {
  if (path.empty()) return false;
  bool safe = true;
  ComponentCheck component;
  ForEachChar(page, path, [&](std::size_t pos, std::size_t length) {
    const char c = path[pos];
    if (length == 1 && IsSeparator(c)) {
      // Covers a leading separator (an empty first component) as well.
      safe = safe && component.Acceptable();
      component.Reset();
      return;
    }
    if (length == 1 && c == ':') safe = false;
    component.Add(length == 1 && (c == '.' || c == ' '));
  });
  return safe && component.Acceptable();
}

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
