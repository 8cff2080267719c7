// Recovery at start-up: the run journal's findings as a fault or a notice.
#include "app/recovery.h"

#include "engine/file_presence.h"
#include "engine/run_journal.h"
#include "messages/fault_report.h"
#include "messages/show_message.h"
#include "target/target_configuration.h"

namespace {

bool HasRunJournal(Platform& platform, const std::string& folder) {
  FileStatus status;
  return !folder.empty() &&
         QueryPresence(platform.files, RunJournalPath(platform.codePage, folder), status) != Presence::Missing;
}

}  // namespace

StepFault RecoverFromInterruptedRun(Platform& platform, const std::string& installDir, bool& notice) {
  notice = false;
  if (installDir.empty()) return std::nullopt;
  const RecoveryOutcome outcome = RecoverInterruptedRun(platform, installDir);
  if (!outcome.complete) {
    Fault fault = Fault::About(FaultKind::InterruptedRunNotUndone, outcome.stuckPath);
    fault.systemError = outcome.stuckError;
    return fault;
  }
  // A committed run's leftovers go silently: the game was whole already.
  notice = outcome.found == RecoveryOutcome::Found::UnfinishedRun;
  return std::nullopt;
}

int ConfigureTargetAndRecover(InstallerEngine& engine) {
  Platform& platform = engine.platform;
  bool notice = false;
  StepFault fault = FindTarget(engine);
  if (fault && fault->what == FaultKind::TargetNotFound && HasRunJournal(platform, fault->subject)) {
    // The game's program may be the file a killed run had just moved aside.
    fault = RecoverFromInterruptedRun(platform, fault->subject, notice);
    if (!fault) fault = FindTarget(engine);
  } else if (!fault) {
    fault = RecoverFromInterruptedRun(platform, engine.installDir, notice);
  }
  if (notice) ShowMessageId(platform.ui, msg::kInterruptedRunUndone);
  if (!fault) return 1;
  ShowFault(platform, *fault);
  return 0;
}
