// The install run: the file table in order, chunk by chunk from the package
// into the install folder, then the header actions and the list rewrite. The
// run is one transaction: every change goes into the engine's journal, a
// failure anywhere rolls it back, and only a run that got to its end commits.
#include "unpack/install_run.h"

#include <algorithm>
#include <memory>

#include "engine/file_presence.h"
#include "engine/installed_items_removal.h"
#include "engine/run_journal.h"
#include "messages/fault_report.h"
#include "uninstall/shortcuts.h"
#include "uninstall/uninstall_list.h"
#include "unpack/chunk_pipeline.h"
#include "unpack/output_file_preparation.h"

namespace {

// Rolls the run back on every way out except a committed success. The run's
// journal goes into the install folder, where the next start of any
// installer looks for it.
class RunTransaction {
 public:
  explicit RunTransaction(InstallerEngine& engine) : engine_(engine) {
    engine_.journal.Begin(engine_.installDir.empty() ? std::string()
                                                     : RunJournalPath(engine_.platform.codePage, engine_.installDir));
  }
  ~RunTransaction() {
    if (!committed_) RemoveInstalledItems(engine_);
  }
  RunTransaction(const RunTransaction&) = delete;
  RunTransaction& operator=(const RunTransaction&) = delete;

  // The commit is the one record that says so; the kept copies are
  // leftovers from then on. A copy held open by another program (the shell
  // reading the desktop, a virus scanner) for longer than the retries keeps
  // the journal, so that a later start deletes it; it is never put back.
  [[nodiscard]] StepFault Commit() {
    if (const uint32_t error = engine_.journal.MarkCommitted()) return Fault::System(FaultKind::ListOpenFailed, error);
    committed_ = true;
    Platform& platform = engine_.platform;
    std::vector<std::string> copies = engine_.journal.Commit();
    if (!copies.empty()) copies = DeleteWithRetries(platform, std::move(copies));
    const std::string journal = engine_.journal.EndJournal();
    if (copies.empty() && !journal.empty()) {
      FileStatus status;
      if (!DeleteEvenIfReadOnly(platform.files, journal, status)) (void)DeleteWithRetries(platform, {journal});
    }
    return std::nullopt;
  }

 private:
  InstallerEngine& engine_;
  bool committed_ = false;
};

enum class ChunkProgress { Silent, MovesBar };

// The run's chunks go into the engine's output file; with MovesBar each one
// moves the progress dialog's bar by one.
class OutputFileSink final : public ChunkSink {
 public:
  OutputFileSink(InstallerEngine& engine, ChunkProgress progress) : engine_(engine), progress_(progress) {}

  bool Write(const uint8_t* data, uint32_t size) override {
    return engine_.outputFile && engine_.outputFile->Write(data, size);
  }
  void ChunkWritten(Form, uint32_t) override {
    if (progress_ == ChunkProgress::MovesBar && engine_.progressDialog) {
      engine_.progressDialog->SetProgressPosition(engine_.progressDone);
      ++engine_.progressDone;
    }
  }

 private:
  InstallerEngine& engine_;
  ChunkProgress progress_;
};

Fault FileFault(FaultKind what, const FileEntry& entry) { return Fault::About(what, entry.name); }

// A chunk's fault as the failure of its file.
Fault UnpackFault(const FileEntry& entry, const Fault& chunkFault) {
  Fault fault = chunkFault;
  fault.what = FaultKind::UnpackFailed;
  fault.cause = chunkFault.what;
  fault.subject = entry.name;
  return fault;
}

// Moves the package past the entry's chunks without reading them.
StepFault PassOverChunks(InstallerEngine& engine, const FileEntry& entry) {
  const uint64_t bytes = StoredBytes(entry);
  if (bytes == 0) return std::nullopt;
  if (!engine.packageFile->Seek(static_cast<int64_t>(bytes), SeekOrigin::Current))
    return FileFault(FaultKind::UnpackFailed, entry);
  return std::nullopt;
}

// Every chunk of the entry, the last one written before it returns.
StepFault UnpackFileWith(const FileEntry& entry, ChunkPipeline& pipeline) {
  for (uint32_t c = 0; c < entry.chunks.size(); ++c) {
    if (StepFault fault = pipeline.Unpack(entry.chunks[c].unpackedSize, entry.chunks[c].storedSize)) {
      pipeline.Abandon();
      return fault;
    }
  }
  StepFault fault = pipeline.Finish();
  if (fault) pipeline.Abandon();
  return fault;
}

// One decoding worker per processor: chunks are independent, and the run's
// own thread reads and writes. Each worker holds a chunk and its decoded
// bytes, so their number is bounded for memory's sake.
std::vector<std::unique_ptr<WorkerThread>> StartDecodingWorkers(System& system) {
  constexpr uint32_t kMostWorkers = 8;
  const uint32_t wanted = std::clamp<uint32_t>(system.ProcessorCount(), 1, kMostWorkers);
  std::vector<std::unique_ptr<WorkerThread>> workers;
  for (uint32_t i = 0; i < wanted; ++i) {
    std::unique_ptr<WorkerThread> worker = system.StartWorkerThread();
    if (!worker) break;
    workers.push_back(std::move(worker));
  }
  return workers;
}

// A file this large takes long enough to write that its name is shown at its
// start, whatever the pacing of the progress dialog holds back.
constexpr uint32_t kFileWorthItsNameBytes = 8u << 20;

// Writes an entry that is due: folders, the file, its shortcut.
StepFault WriteEntry(InstallerEngine& engine, const FileEntry& entry, const std::string& path,
                     ChunkPipeline& pipeline) {
  if (StepFault fault = PrepareOutputFile(engine, entry)) return fault;
  if (engine.progressDialog) {
    engine.progressDialog->SetProgressFile(engine.progressTotal, engine.outputPath);
    if (entry.size >= kFileWorthItsNameBytes) engine.progressDialog->ShowPendingProgress();
  }
  if (StepFault fault = UnpackFileWith(entry, pipeline)) return UnpackFault(entry, *fault);
  // Closed here, not at the next file, so that a failure to get the last
  // bytes onto the disk is seen.
  const bool closed = engine.outputFile->Close();
  engine.AbortOutputFile();
  if (!closed) return FileFault(FaultKind::UnpackFailed, entry);
  if (!path.empty()) engine.installedItems.Add(path, ItemOrigin::WrittenFile);
  MakeShortcutForEntry(engine, entry, path);
  return std::nullopt;
}

// A present file whose entry carries no size stays as it is. Chunks that such
// an entry should not have are passed over, so later files stay in place.
StepFault KeepEntry(InstallerEngine& engine, const FileEntry& entry, const std::string& path) {
  if (StepFault fault = PassOverChunks(engine, entry)) return fault;
  engine.installedItems.Add(path, ItemOrigin::KeptFile);
  MakeShortcutForEntry(engine, entry, path);
  if (engine.progressDialog) {
    engine.progressDialog->SetProgressFile(engine.progressTotal, path);
    engine.progressDialog->SetProgressPosition(engine.progressDone);
    ++engine.progressDone;
  }
  return std::nullopt;
}

StepFault InstallEntry(InstallerEngine& engine, const FileEntry& entry, ChunkPipeline& pipeline) {
  if (entry.flags & ENTRY_SKIP_DATA) return PassOverChunks(engine, entry);
  const std::string path = engine.installDir + entry.name;
  FileStatus status;
  switch (QueryPresence(engine.platform.files, path, status)) {
    case Presence::Unknown: {
      // Not knowing whether the file is there, the run must not write over it.
      Fault fault = FileFault(FaultKind::CreateFailed, entry);
      fault.systemError = engine.platform.files.LastError();
      return fault;
    }
    case Presence::Missing:
      return WriteEntry(engine, entry, path, pipeline);
    case Presence::Present:
      break;
  }
  return entry.size != 0 ? WriteEntry(engine, entry, path, pipeline) : KeepEntry(engine, entry, path);
}

// The run's work between its start and its commit: every entry in table
// order with the pause after each, then the header actions and the list.
StepFault InstallEntries(InstallerEngine& engine) {
  if (!engine.packageFile->Seek(engine.dataStart, SeekOrigin::Begin)) return Fault::Of(FaultKind::PackageReadFailed);
  // One pipeline for the run: its blocks keep their size from file to file.
  OutputFileSink sink(engine, ChunkProgress::MovesBar);
  ChunkPipeline pipeline(engine.packageFile.get(), sink, StartDecodingWorkers(engine.platform.system),
                         engine.decodeOnWorkerFrom);
  for (uint32_t i = 0; i < engine.entryCount && i < engine.entries.size(); ++i) {
    if (StepFault fault = InstallEntry(engine, engine.entries[i], pipeline)) {
      fault->entry = i;
      return fault;
    }
    // The file's last position stays on screen for the pause.
    if (engine.progressDialog && engine.entryPauseMilliseconds != 0) engine.progressDialog->ShowPendingProgress();
    engine.platform.system.Sleep(engine.entryPauseMilliseconds);
  }
  if (engine.progressDialog) engine.progressDialog->ShowPendingProgress();
  ApplyHeaderActions(engine);
  return RewriteUninstallInfo(engine);
}

}  // namespace

StepFault UnpackChunk(InstallerEngine& engine, const FileEntry& entry, uint32_t unpackedSize, uint32_t storedSize) {
  (void)entry;  // the chunk's bytes alone decide; the entry names the file in the caller's message
  OutputFileSink sink(engine, ChunkProgress::Silent);
  ChunkPipeline pipeline(engine.packageFile.get(), sink, {});
  if (StepFault fault = pipeline.Unpack(unpackedSize, storedSize)) return fault;
  return pipeline.Finish();
}

StepFault UnpackFile(InstallerEngine& engine, const FileEntry& entry) {
  OutputFileSink sink(engine, ChunkProgress::MovesBar);
  ChunkPipeline pipeline(engine.packageFile.get(), sink, {});
  return UnpackFileWith(entry, pipeline);
}

int RunInstall(InstallerEngine& engine) {
  engine.progressDone = 0;
  engine.progressTotal = 0;
  for (const FileEntry& entry : engine.entries) engine.progressTotal += static_cast<uint32_t>(entry.chunks.size());
  if (engine.dataStart == 0 || !engine.packageFile) return 0;

  engine.knownFolders.clear();
  RunTransaction transaction(engine);
  StepFault fault = InstallEntries(engine);
  if (!fault) fault = transaction.Commit();
  if (!fault) return 1;
  FailRun(engine, *fault);
  return 0;
}

void FailRun(InstallerEngine& engine, const Fault& fault) {
  ShowFaultBeforeRollback(engine.platform, fault);
  RemoveInstalledItems(engine);
  ShowFaultAfterRollback(engine.platform, fault);
}
