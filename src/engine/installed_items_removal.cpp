// The failure path of the install run and of the list rewrite.
#include "engine/installed_items_removal.h"

#include "engine/file_presence.h"
#include "engine/run_journal.h"

void RemoveInstalledItems(InstallerEngine& engine) {
  engine.AbortOutputFile();  // the file being written cannot go while it is open
  const bool complete = engine.journal.RollBack();
  const std::string journal = engine.journal.EndJournal();
  // With a file not back, the journal stays for the next start to finish.
  if (!complete || journal.empty()) return;
  FileStatus status;
  if (!DeleteEvenIfReadOnly(engine.platform.files, journal, status))
    (void)DeleteWithRetries(engine.platform, {journal});
}
