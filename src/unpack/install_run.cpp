// The install run: the file table in order, chunk by chunk from the package
// into the install folder, then the header actions and the list rewrite. The
// run is one transaction: every change goes into the engine's journal, a
// failure anywhere rolls it back, and only a run that got to its end commits.
#include "unpack/install_run.h"

#include <memory>

#include "ui/show_message.h"
#include "uninstall/shortcuts.h"
#include "uninstall/uninstall_list.h"
#include "unpack/chunk_pipeline.h"
#include "unpack/file_presence.h"
#include "unpack/installed_items_removal.h"
#include "unpack/output_file_preparation.h"
#include "unpack/system_error_message.h"

namespace {

// A kept copy that could not be deleted at once is usually held open for a
// moment by another program (the shell reading the desktop, a virus scanner);
// left behind, a later run would take it for the copy of a killed run.
void DeleteLeftoverCopies(InstallerEngine& engine, std::vector<std::string> copies) {
  for (int attempt = 0; attempt < 20 && !copies.empty(); ++attempt) {
    engine.platform.system.Sleep(100);
    std::erase_if(copies, [&](const std::string& copy) {
      FileStatus status;
      if (!engine.platform.files.GetStatus(copy, status)) return true;
      return DeleteEvenIfReadOnly(engine.platform.files, copy, status);
    });
  }
}

// Rolls the run back on every way out except a committed success.
class RunTransaction {
 public:
  explicit RunTransaction(InstallerEngine& engine) : engine_(engine) { engine_.journal.Begin(); }
  ~RunTransaction() {
    if (!committed_) RemoveInstalledItems(engine_);
  }
  RunTransaction(const RunTransaction&) = delete;
  RunTransaction& operator=(const RunTransaction&) = delete;

  void Commit() {
    DeleteLeftoverCopies(engine_, engine_.journal.Commit());
    committed_ = true;
  }

 private:
  InstallerEngine& engine_;
  bool committed_ = false;
};

int ShowFileMessage(InstallerEngine& engine, msg::Id id, const FileEntry& entry) {
  ShowMessage(engine.platform.ui, FormatMessageId(engine.platform.ui, id, entry.name));
  return 0;
}

// Moves the package past the entry's chunks without reading them.
int PassOverChunks(InstallerEngine& engine, const FileEntry& entry) {
  const uint64_t bytes = StoredBytes(entry);
  if (bytes == 0) return 1;
  if (!engine.packageFile->Seek(static_cast<int64_t>(bytes), SeekOrigin::Current))
    return ShowFileMessage(engine, msg::kUnpackFailed, entry);
  return 1;
}

// Every chunk of the entry, the last one written before it returns.
int UnpackFileWith(const FileEntry& entry, ChunkPipeline& pipeline) {
  for (const ChunkRecord& chunk : entry.chunks) {
    if (!pipeline.Unpack(chunk.unpackedSize, chunk.storedSize)) {
      pipeline.Abandon();
      return 0;
    }
  }
  if (pipeline.Finish()) return 1;
  pipeline.Abandon();
  return 0;
}

// Writes an entry that is due: folders, the file, its shortcut.
int WriteEntry(InstallerEngine& engine, const FileEntry& entry, const std::string& path, ChunkPipeline& pipeline) {
  if (!PrepareOutputFile(engine, entry)) return ShowFileMessage(engine, msg::kCreateFailed, entry);
  if (engine.progressDialog) engine.progressDialog->SetProgressFile(engine.progressTotal, engine.outputPath);
  if (!UnpackFileWith(entry, pipeline)) return ShowFileMessage(engine, msg::kUnpackFailed, entry);
  // Closed here, not at the next file, so that a failure to get the last
  // bytes onto the disk is seen.
  const bool closed = engine.outputFile->Close();
  engine.AbortOutputFile();
  if (!closed) return ShowFileMessage(engine, msg::kUnpackFailed, entry);
  if (!path.empty()) engine.installedItems.Add(path, ItemOrigin::WrittenFile);
  MakeShortcutForEntry(engine, entry, path);
  return 1;
}

// A present file whose entry carries no size stays as it is. Chunks that such
// an entry should not have are passed over, so later files stay in place.
int KeepEntry(InstallerEngine& engine, const FileEntry& entry, const std::string& path) {
  if (!PassOverChunks(engine, entry)) return 0;
  engine.installedItems.Add(path, ItemOrigin::KeptFile);
  MakeShortcutForEntry(engine, entry, path);
  if (engine.progressDialog) {
    engine.progressDialog->SetProgressFile(engine.progressTotal, path);
    engine.progressDialog->SetProgressPosition(engine.progressDone);
    ++engine.progressDone;
  }
  return 1;
}

int InstallEntry(InstallerEngine& engine, const FileEntry& entry, ChunkPipeline& pipeline) {
  if (entry.flags & ENTRY_SKIP_DATA) return PassOverChunks(engine, entry);
  const std::string path = engine.installDir + entry.name;
  FileStatus status;
  switch (QueryPresence(engine.platform.files, path, status)) {
    case Presence::Unknown:
      // Not knowing whether the file is there, the run must not write over it.
      ShowSystemError(engine.platform, engine.platform.files.LastError());
      return ShowFileMessage(engine, msg::kCreateFailed, entry);
    case Presence::Missing:
      return WriteEntry(engine, entry, path, pipeline);
    case Presence::Present:
      break;
  }
  return entry.size != 0 ? WriteEntry(engine, entry, path, pipeline) : KeepEntry(engine, entry, path);
}

// Every path whose file the run may keep aside, for restoring the copies a
// killed run left behind.
std::vector<std::string> PathsTheRunMayReplace(InstallerEngine& engine) {
  std::vector<std::string> paths;
  for (const FileEntry& entry : engine.entries) {
    if (entry.flags & ENTRY_SKIP_DATA) continue;
    paths.push_back(engine.installDir + entry.name);
    if ((entry.flags & ENTRY_MAKE_SHORTCUT) && !entry.shortcutName.empty())
      paths.push_back(DesktopShortcutPath(engine, entry.shortcutName));
  }
  for (const ActionPair& action : engine.header.actions)
    if (action.keyword == format::kDeleteShortcutKeyword) paths.push_back(DesktopShortcutPath(engine, action.argument));
  return paths;
}

// What a killed run left behind: its kept copies go back in place. A new list
// it never got to put in place is dropped while the old list is there; where
// replacing takes two steps (the Windows 95 family deletes the old list
// first) and the run died between them, the new list is complete and is put
// in place.
void CleanUpAfterKilledRun(InstallerEngine& engine) {
  FileSystem& files = engine.platform.files;
  RestoreInterruptedCopies(files, engine.platform.codePage, PathsTheRunMayReplace(engine));
  const std::string& list = engine.uninstallInfoPath;
  if (list.empty()) return;
  const std::string newList = list + std::string(kNewListSuffix);
  FileStatus newStatus, listStatus;
  if (QueryPresence(files, newList, newStatus) != Presence::Present) return;
  switch (QueryPresence(files, list, listStatus)) {
    case Presence::Present:
      (void)DeleteEvenIfReadOnly(files, newList, newStatus);
      break;
    case Presence::Missing:
      (void)files.MoveFile(newList, list, false);
      break;
    case Presence::Unknown:
      break;
  }
}

}  // namespace

int UnpackChunk(InstallerEngine& engine, const FileEntry& entry, uint32_t unpackedSize, uint32_t storedSize) {
  (void)entry;  // the chunk's bytes alone decide; the entry names the file in the caller's message
  ChunkPipeline pipeline(engine, nullptr, ChunkProgress::Silent);
  return pipeline.Unpack(unpackedSize, storedSize) ? pipeline.Finish() : 0;
}

int UnpackFile(InstallerEngine& engine, const FileEntry& entry) {
  ChunkPipeline pipeline(engine, nullptr, ChunkProgress::MovesBar);
  return UnpackFileWith(entry, pipeline);
}

int RunInstall(InstallerEngine& engine) {
  engine.progressDone = 0;
  engine.progressTotal = 0;
  for (const FileEntry& entry : engine.entries) engine.progressTotal += static_cast<uint32_t>(entry.chunks.size());
  if (engine.dataStart == 0 || !engine.packageFile) return 0;

  CleanUpAfterKilledRun(engine);
  RunTransaction transaction(engine);
  if (!engine.packageFile->Seek(engine.dataStart, SeekOrigin::Begin)) return 0;
  // One pipeline for the run: its blocks keep their size from file to file.
  ChunkPipeline pipeline(engine, engine.platform.system.StartWorkerThread(), ChunkProgress::MovesBar);
  for (uint32_t i = 0; i < engine.entryCount && i < engine.entries.size(); ++i) {
    if (!InstallEntry(engine, engine.entries[i], pipeline)) return 0;
    if (engine.progressDialog) engine.progressDialog->ShowPendingProgress();  // the file's last position, for the pause
    engine.platform.system.Sleep(engine.entryPauseMilliseconds);
  }
  ApplyHeaderActions(engine);
  if (!RewriteUninstallInfo(engine)) return 0;
  transaction.Commit();
  return 1;
}
