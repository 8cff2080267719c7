// The run's journal on disk: what an install run is about to change, written
// before each change and flushed before each one that destroys something, so
// that a later process can take back a run that was killed or lost its power
// half-way, and finish the clean-up of one that committed.
//
// It lives in the install folder as "~install-run.journal" while a run is
// under way or its clean-up unfinished. It is text in the system's code page,
// one record a line ending with CR LF, fields separated by tabs (no path can
// hold a tab or a line end), the last field the FNV-1a checksum of the rest of
// the line in 8 hex digits:
//
//   run-journal  1                          the first line, written with the file
//   new-folder   <folder>                   about to create the folder
//   new-file     <path>                     about to create the file (also a
//                                           shortcut, the new list, a list that
//                                           was not there)
//   moved-aside  <path> <kept> <attributes> about to rename the original to kept
//   copy-aside   <path> <kept> <attributes> about to copy the original to kept
//   copied-aside <kept>                     the copy is whole and on the disk; only
//                                           now may the original be replaced
//   committed                               the run is complete
//
// Lines are only ever appended. A line whose checksum does not match (a
// power cut in the middle of writing it) ends the journal: the change it
// announced was never begun. The commit is the one short "committed" line:
// before it, a later start undoes every change, newest first; after it, the
// kept originals are leftovers that a later start deletes and never restores.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "platform/platform.h"

inline constexpr std::string_view kRunJournalName = "~install-run.journal";

// installDir (with or without its trailing separator) and the journal's name.
std::string RunJournalPath(const CodePage& page, const std::string& installDir);

struct JournalRecord {
  enum class Kind { NewFolder, NewFile, MovedAside, CopyAside, CopiedAside, Committed };
  Kind kind = Kind::NewFile;
  std::string path;         // for CopiedAside: the kept copy
  std::string keptPath;     // MovedAside, CopyAside
  uint32_t attributes = 0;  // MovedAside, CopyAside: the original's
};

// One record as its line, CR LF included.
std::string EncodeJournalLine(const JournalRecord& record);

struct JournalContents {
  bool started = false;  // the first line is there and whole
  bool committed = false;
  std::vector<JournalRecord> records;  // without the commit
};
// Reads records up to the first line that is not whole and sound.
JournalContents ParseJournal(std::string_view bytes);

// The run's side: the file is made with the first record and held open,
// others may read it, until the run ends.
class RunJournalFile {
 public:
  explicit RunJournalFile(FileSystem& files);
  ~RunJournalFile();
  RunJournalFile(const RunJournalFile&) = delete;
  RunJournalFile& operator=(const RunJournalFile&) = delete;

  // Where the next run's journal goes; nothing is written yet.
  void Begin(std::string path);
  // Writes the record, and puts it on the disk when its change destroys
  // something; 0, or the system's error, in which case the change must not be made.
  [[nodiscard]] uint32_t Append(const JournalRecord& record);
  // True once the file exists.
  bool Started() const { return started_; }
  const std::string& Path() const { return path_; }
  // Closes the file; the run is over, and the file is left to be deleted.
  void Close();
  // Forgets the journal (after the caller deleted the file).
  void Forget();

 private:
  FileSystem& files_;
  std::string path_;
  std::unique_ptr<File> file_;
  bool started_ = false;
};

// What a start found of an earlier run in the install folder, and what it did.
struct RecoveryOutcome {
  enum class Found {
    Nothing,        // no journal, or one of a run that changed nothing
    UnfinishedRun,  // a run that did not commit: its changes were taken back
    CommittedRun,   // a committed run whose leftovers were still there
  };
  Found found = Found::Nothing;
  bool complete = true;     // false: stuckPath is still as the run left it
  std::string stuckPath;    // the first file that could not be put back or deleted
  uint32_t stuckError = 0;  // and why
};

// Finds the journal of an earlier run in installDir and deals with it: an
// unfinished run is taken back, newest change first (originals back in place
// with their attributes, created files and shortcuts deleted, created folders
// removed when empty); a committed run's kept originals are deleted. The
// journal goes only when all of that is done, so a start that is itself
// killed, or stopped by a file held open, leaves it for the next start, which
// repeats what is already done harmlessly and finishes the rest.
RecoveryOutcome RecoverInterruptedRun(Platform& platform, const std::string& installDir);

// Deletes each file that a first attempt could not (clearing a read-only bit
// first), retrying for about two seconds while another program holds one
// open for a moment; the paths that still could not be deleted.
std::vector<std::string> DeleteWithRetries(Platform& platform, std::vector<std::string> paths);
