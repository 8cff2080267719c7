// The run's record of what it put or found in place, in order, without
// duplicates. Each item remembers how it came to be there, so that a failed run
// removes only what it wrote, made or created, never a kept file or a record
// taken over from an existing list file.
#pragma once

#include <string>
#include <vector>

enum class ItemOrigin {
  FolderRecord,   // the folder that holds a written file (it may have existed)
  CreatedFolder,  // a folder this run created
  WrittenFile,    // a file this run wrote (new or replaced)
  KeptFile,       // a file that was present and left in place
  Shortcut,       // a shortcut this run saved
  TakenOver,      // a record taken over from an existing list file
};

struct InstalledItem {
  std::string path;
  ItemOrigin origin;
};

class InstalledItems {
 public:
  // Appends unless an equal path (exact, case-sensitive) is already there.
  void Add(const std::string& path, ItemOrigin origin);
  // Appends without the duplicate test (shortcuts may repeat).
  void Append(const std::string& path, ItemOrigin origin);
  bool Contains(const std::string& path) const;
  const std::vector<InstalledItem>& Items() const { return items_; }
  void Clear() { items_.clear(); }

 private:
  std::vector<InstalledItem> items_;
};
