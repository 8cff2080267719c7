// The journal of what an install run changed on disk: folders and files it
// created, and files it replaced or deleted, each kept aside under a marked
// name first. A failed run is rolled back from it (the target and the desktop
// as before the run); a successful run commits it (the kept copies go).
//
// Kept copies lie next to their original as "<name>.~install-interrupted".
// Normally nobody ever sees one: the run removes or restores it before it
// ends. A copy that survives means that a run was killed; the next run of an
// installer restores every such copy that it finds for the paths it is about
// to touch (RestoreInterruptedCopies) before it starts. Restoring, not
// deleting: the copy is the only copy of the user's file, and the run that
// made it never got to its end, so the file it replaced is the consistent one.
// A new list file left under its marked name is deleted instead: the old list
// it was to replace is still in place and whole (unless the run died between
// the two steps of a replace on the Windows 95 family: then the new list, which
// is only ever moved once complete, takes its place).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "platform/file_system.h"

inline constexpr std::string_view kKeptAsideSuffix = ".~install-interrupted";
// The new list file is written under this name and then put in place in one step.
inline constexpr std::string_view kNewListSuffix = ".~install-interrupted-new";

std::string KeptAsidePath(const std::string& path);

class InstallJournal {
 public:
  enum class Change { CreatedFolder, CreatedFile, KeptAside };
  struct Record {
    Change change;
    std::string path;         // KeptAside: with the original's stored letter case
    std::string keptPath;     // KeptAside: where the original is
    uint32_t attributes = 0;  // KeptAside: the original's attributes
  };
  // How an existing file is kept aside.
  enum class Keep {
    Move,  // renamed (copied where renaming fails); the path is then usually free
    Copy,  // copied; the original stays in place for a writer that replaces it in place
  };

  InstallJournal(FileSystem& files, const CodePage& page);

  // Starts a run: remembers the current directory, which the rollback goes back
  // to so that no folder it must remove is held as the current one.
  void Begin();

  void NoteCreatedFolder(const std::string& path);
  void NoteCreatedFile(const std::string& path);
  // Keeps the file at path (its status as just queried) aside. Returns 0, or
  // the system's error code when that was not possible; nothing is kept then.
  // A kept copy that already exists is never overwritten.
  [[nodiscard]] uint32_t KeepAside(const std::string& path, const FileStatus& status, Keep how);
  // Undoes the last KeepAside of Keep::Copy when the replacement did not
  // happen: the original is still in place, so the copy is just dropped.
  void DropLastCopy();

  // True when the run already created or kept aside this path, so its state
  // before the run is already known and it need not be kept again.
  bool Covers(const std::string& path) const;

  // Puts everything back, newest change first. Failures are passed over: a
  // copy that cannot be restored stays under its marked name.
  void RollBack();
  // Deletes the kept copies; the run's changes stay. Returns the copies that
  // could not be deleted (another program may hold one open for a moment).
  std::vector<std::string> Commit();

  const std::vector<Record>& Records() const { return records_; }

 private:
  uint32_t CopyFile(const std::string& from, const std::string& to, uint32_t attributes);
  void Undo(const Record& record);

  FileSystem& files_;
  const CodePage& page_;
  std::string startDirectory_;
  std::vector<Record> records_;
};

// Restores the kept copies that a killed run left behind for any of paths.
void RestoreInterruptedCopies(FileSystem& files, const CodePage& page, const std::vector<std::string>& paths);
