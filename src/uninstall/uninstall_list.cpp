// The header actions and the list rewrite. The new list is written beside the
// old one under a marked name and moved over it in one step; until then the
// old list is only read.
#include "uninstall/uninstall_list.h"

#include <memory>
#include <new>

#include "common/path_text.h"
#include "engine/file_presence.h"
#include "package/format.h"
#include "platform/win32_codes.h"
#include "uninstall/shortcuts.h"
#include "uninstall/uninstall_list_text.h"

namespace {

// More than any list holds; a larger "list" is refused rather than allocated.
constexpr uint64_t kMaxListBytes = 64u * 1024 * 1024;

// Reads a whole open file; 0 or the system's error code.
uint32_t ReadWholeFile(FileSystem& files, File& file, std::string& bytes) {
  uint64_t length = 0;
  if (!file.Length(length)) return files.LastError();
  if (length > kMaxListBytes) return win32::kErrorNotEnoughMemory;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[length + 1]);
  if (!buffer) return win32::kErrorNotEnoughMemory;
  uint64_t total = 0;
  while (total < length) {
    uint32_t got = 0;
    if (!file.Read(buffer.get() + total, static_cast<uint32_t>(length - total), got)) return files.LastError();
    if (got == 0) break;  // the file got shorter meanwhile
    total += got;
  }
  bytes.assign(buffer.get(), total);
  return win32::kErrorSuccess;
}

// "A_SCUT_DEL": the shortcut goes aside, not away, until the run commits.
void DeleteObsoleteShortcut(InstallerEngine& engine, const std::string& shortcutName) {
  FileSystem& files = engine.platform.files;
  const std::string path = DesktopShortcutPath(engine.platform, shortcutName);
  FileStatus status;
  if (QueryPresence(files, path, status) != Presence::Present || (status.attributes & win32::kAttributeDirectory))
    return;
  if (engine.journal.Covers(path)) {  // made or kept by this run: its old state is known already
    (void)DeleteEvenIfReadOnly(files, path, status);
    return;
  }
  if (engine.journal.KeepAside(path, status, InstallJournal::Keep::Move) != win32::kErrorSuccess) return;
  // Where renaming failed the shortcut was copied and is still in place.
  FileStatus after;
  if (QueryPresence(files, path, after) == Presence::Present && !DeleteEvenIfReadOnly(files, path, after))
    engine.journal.DropLastCopy();
}

// "A_UPDATEZB_INFO": the records of the install folder's own list file join
// the run's, so that the rewritten list keeps them.
void TakeOverInstallFolderList(InstallerEngine& engine) {
  FileSystem& files = engine.platform.files;
  const CodePage& page = engine.platform.codePage;
  (void)files.SetCurrentDirectory(engine.installDir);
  std::string listPath = engine.installDir;
  EnsureTrailingSeparator(page, listPath);
  listPath += kUninstallInfoFileName;
  // By its full path: should the change of folder have failed, a list in some
  // other folder must not be taken over.
  std::unique_ptr<File> list = files.Open(listPath, OpenMode::ReadDenyWrite);
  if (!list) return;
  std::string bytes;
  const uint32_t error = ReadWholeFile(files, *list, bytes);
  (void)list->Close();
  if (error != win32::kErrorSuccess) return;
  for (const std::string& record : ReadTakenOverRecords(page, bytes))
    engine.installedItems.Add(record, ItemOrigin::TakenOver);
  engine.installedItems.Add(listPath, ItemOrigin::TakenOver);
}

// One rewrite of the list file at path. Each step returns 0 or the failure to
// report; the destructor takes back what a failed rewrite left.
class ListRewrite {
 public:
  ListRewrite(InstallerEngine& engine, std::string path)
      : engine_(engine),
        files_(engine.platform.files),
        path_(std::move(path)),
        newPath_(path_ + std::string(kNewListSuffix)) {}

  ~ListRewrite() {
    if (done_) return;
    if (newCreated_) {
      FileStatus status;
      status.attributes = newAttributes_;
      (void)DeleteEvenIfReadOnly(files_, newPath_, status);
    }
    if (readOnlyCleared_) (void)files_.SetAttributes(path_, oldAttributes_);
  }

  StepFault Run() {
    if (auto failure = ReadOldList()) return failure;
    if (auto failure = WriteNewList()) return failure;
    if (auto failure = PutInPlace()) return failure;
    done_ = true;
    return std::nullopt;
  }

 private:
  Fault OpenFailure() { return Fault::System(FaultKind::ListOpenFailed, files_.LastError()); }

  StepFault ReadOldList() {
    FileStatus status;
    switch (QueryPresence(files_, path_, status)) {
      case Presence::Unknown:
        return OpenFailure();
      case Presence::Missing:
        return std::nullopt;
      case Presence::Present:
        break;
    }
    oldExists_ = true;
    oldAttributes_ = status.attributes & ~win32::kAttributeNormal;
    // Held open, denying writers, until the new list replaces it.
    oldList_ = files_.Open(path_, OpenMode::ReadDenyWrite);
    if (!oldList_) return OpenFailure();
    std::string bytes;
    if (const uint32_t error = ReadWholeFile(files_, *oldList_, bytes))
      return Fault::System(FaultKind::ListOpenFailed, error);
    for (const std::string& record : ReadListRecords(engine_.platform.codePage, bytes))
      engine_.installedItems.Add(record, ItemOrigin::TakenOver);
    return std::nullopt;
  }

  StepFault WriteNewList() {
    if (const uint32_t error = engine_.journal.NoteCreatedFile(newPath_))
      return Fault::System(FaultKind::ListCreateFailed, error);
    std::unique_ptr<File> list = files_.Open(newPath_, OpenMode::CreateDenyWrite);
    if (!list) return Fault::System(FaultKind::ListCreateFailed, files_.LastError());
    newCreated_ = true;
    newAttributes_ = win32::kAttributeArchive;
    const std::string text = ComposeListFile(engine_.platform.codePage, engine_.installedItems, engine_.installDir,
                                             engine_.useAddFilesList != 0);
    if (!list->Write(text.data(), static_cast<uint32_t>(text.size()))) return OpenFailure();
    if (!list->Close()) return OpenFailure();
    // The new list takes the old one's attributes, read-only included.
    if (oldExists_ && oldAttributes_ != win32::kAttributeArchive) {
      if (!files_.SetAttributes(newPath_, oldAttributes_)) return OpenFailure();
      newAttributes_ = oldAttributes_;
    }
    return std::nullopt;
  }

  // A copy of the old list is kept aside like any replaced file, so that a
  // run killed after the list was replaced still gets its old list back at
  // the next start. A copy, not a rename: the list stays in place until the
  // new one takes its place in one step.
  StepFault KeepOldList() {
    FileStatus status;
    switch (QueryPresence(files_, path_, status)) {
      case Presence::Unknown:
        return OpenFailure();
      case Presence::Missing:
        if (const uint32_t error = engine_.journal.NoteCreatedFile(path_))
          return Fault::System(FaultKind::ListOpenFailed, error);
        oldExists_ = false;
        return std::nullopt;
      case Presence::Present:
        break;
    }
    // Only a run with a journal on disk can be taken back after this step.
    if (engine_.journal.Durable() && !engine_.journal.Covers(path_)) {
      if (const uint32_t error = engine_.journal.KeepAside(path_, status, InstallJournal::Keep::Copy))
        return Fault::System(FaultKind::ListOpenFailed, error);
    }
    return std::nullopt;
  }

  StepFault PutInPlace() {
    if (oldList_) (void)oldList_->Close();  // reading only: nothing to lose
    oldList_.reset();
    if (auto failure = KeepOldList()) return failure;
    if (oldExists_ && (oldAttributes_ & win32::kAttributeReadOnly)) {
      // A read-only file cannot be replaced, not even in one step.
      if (!files_.SetAttributes(path_, oldAttributes_ & ~win32::kAttributeReadOnly)) return OpenFailure();
      readOnlyCleared_ = true;
    }
    if (!files_.MoveFile(newPath_, path_, true)) return OpenFailure();
    return std::nullopt;
  }

  InstallerEngine& engine_;
  FileSystem& files_;
  std::string path_;
  std::string newPath_;
  std::unique_ptr<File> oldList_;
  bool oldExists_ = false;
  uint32_t oldAttributes_ = 0;
  bool newCreated_ = false;
  uint32_t newAttributes_ = 0;
  bool readOnlyCleared_ = false;
  bool done_ = false;
};

}  // namespace

void ApplyHeaderActions(InstallerEngine& engine) {
  for (const ActionPair& action : engine.header.actions) {
    if (action.keyword == format::kDeleteShortcutKeyword)
      DeleteObsoleteShortcut(engine, action.argument);
    else if (action.keyword == format::kTakeOverListKeyword)
      TakeOverInstallFolderList(engine);
  }
}

StepFault RewriteUninstallInfo(InstallerEngine& engine) {
  const CodePage& page = engine.platform.codePage;
  const std::string path = engine.uninstallInfoPath;
  if (path.empty()) return std::nullopt;
  const PathParts parts = SplitPath(page, path);
  if (parts.baseName.empty() || EqualsIgnoreCase(page, parts.extension, ".exe")) return std::nullopt;
  // A failed rewrite takes its own traces back as it ends: the old list is as it was.
  return ListRewrite(engine, path).Run();
}
