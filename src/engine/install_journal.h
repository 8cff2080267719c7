// The journal of what an install run changed on disk: folders and files it
// created, and files it replaced or deleted, each kept aside under a marked
// name first. A failed run is rolled back from it (the target and the desktop
// as before the run); a successful run commits it (the kept copies go).
//
// Every change is also written to the run's journal on disk (run_journal.h)
// before it is made, so that a run that never gets to its rollback or its
// clean-up (killed, or the power gone) is finished by the next start of any
// installer: taken back when it had not committed, its kept copies deleted
// when it had. Kept copies lie next to their original as
// "<name>.~install-interrupted"; only a journal ever says what one is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "engine/run_journal.h"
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
  // to so that no folder it must remove is held as the current one. With a
  // journal path, each change is written there before it is made.
  void Begin(const std::string& journalPath = {});

  // Called before the folder or file is created; 0, or the system's error
  // when the journal could not be written, and then it must not be created.
  [[nodiscard]] uint32_t NoteCreatedFolder(const std::string& path);
  [[nodiscard]] uint32_t NoteCreatedFile(const std::string& path);
  // Keeps the file at path (its status as just queried) aside. Returns 0, or
  // the system's error code when that was not possible; nothing is kept then.
  // A kept copy that already exists is never overwritten.
  [[nodiscard]] uint32_t KeepAside(const std::string& path, const FileStatus& status, Keep how);
  // The folder or file just noted could not be created: whatever is at its
  // path now is not this run's (a folder a failed query took for missing).
  void ForgetLastCreated();
  // Undoes the last KeepAside of Keep::Copy when the replacement did not
  // happen: the original is still in place, so the copy is just dropped.
  void DropLastCopy();

  // True when the changes go to a journal on disk as well.
  bool Durable() const { return !disk_.Path().empty(); }

  // True when the run already created or kept aside this path, so its state
  // before the run is already known and it need not be kept again.
  bool Covers(const std::string& path) const;

  // Puts everything back, newest change first. Failures are passed over: a
  // copy that cannot be restored stays under its marked name. True when every
  // file is as before (a folder that cannot be removed does not count).
  bool RollBack();
  // Writes the commit to the journal on disk: from then on the run's changes
  // stay whatever happens. 0 or the system's error (the run is not committed).
  [[nodiscard]] uint32_t MarkCommitted();
  // Deletes the kept copies; the run's changes stay. Returns the copies that
  // could not be deleted (another program may hold one open for a moment).
  std::vector<std::string> Commit();
  // Closes the journal on disk and forgets it; its path, for the caller to
  // delete once nothing is left for a later start to do, or empty when the
  // run wrote none.
  std::string EndJournal();

  const std::vector<Record>& Records() const { return records_; }

 private:
  uint32_t CopyFile(const std::string& from, const std::string& to, uint32_t attributes);
  uint32_t CopyAside(const std::string& path, const std::string& original, const std::string& kept,
                     uint32_t attributes);
  bool Undo(const Record& record);

  FileSystem& files_;
  const CodePage& page_;
  RunJournalFile disk_;
  std::string startDirectory_;
  std::vector<Record> records_;
};
