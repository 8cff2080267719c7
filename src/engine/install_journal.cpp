// Keeping replaced files aside, and rolling a run back or committing it.
#include "engine/install_journal.h"

#include <algorithm>
#include <memory>
#include <new>

#include "common/path_text.h"
#include "platform/win32_codes.h"
#include "engine/file_presence.h"

namespace {
constexpr uint32_t kCopyBlockSize = 64 * 1024;

// Moves a kept copy back over whatever is at path now, in one step: either the
// original is back or nothing changed.
bool PutBack(FileSystem& files, const std::string& kept, const std::string& path) {
  FileStatus status;
  if (QueryPresence(files, path, status) == Presence::Present && (status.attributes & win32::kAttributeReadOnly) &&
      !files.SetAttributes(path, status.attributes & ~(win32::kAttributeReadOnly | win32::kAttributeNormal)))
    return false;
  return files.MoveFile(kept, path, true);
}

std::string Normalised(const CodePage& page, const std::string& path) {
  std::string text = path;
  SlashesToBackslashes(page, text);
  return text;
}
}  // namespace

std::string KeptAsidePath(const std::string& path) { return path + std::string(kKeptAsideSuffix); }

InstallJournal::InstallJournal(FileSystem& files, const CodePage& page) : files_(files), page_(page) {}

void InstallJournal::Begin() {
  records_.clear();
  startDirectory_ = files_.GetCurrentDirectory();
}

void InstallJournal::NoteCreatedFolder(const std::string& path) {
  records_.push_back({Change::CreatedFolder, path, {}, 0});
}

void InstallJournal::NoteCreatedFile(const std::string& path) {
  records_.push_back({Change::CreatedFile, path, {}, 0});
}

// The folder of path followed by the name as the file system stores it, so
// that a file put back keeps the letter case it had.
std::string WithStoredName(FileSystem& files, const CodePage& page, const std::string& path,
                           std::string_view dropSuffix = {}) {
  std::string stored = files.StoredName(path);
  if (!dropSuffix.empty()) {
    const bool marked =
        stored.size() > dropSuffix.size() &&
        EqualsIgnoreCase(page, std::string_view(stored).substr(stored.size() - dropSuffix.size()), dropSuffix);
    if (!marked) return {};
    stored.resize(stored.size() - dropSuffix.size());
  }
  if (stored.empty()) return {};
  const PathParts parts = SplitPath(page, path);
  return parts.drive + parts.directory + stored;
}

uint32_t InstallJournal::KeepAside(const std::string& path, const FileStatus& status, Keep how) {
  std::string original = WithStoredName(files_, page_, path);
  if (original.empty()) original = path;
  const std::string kept = KeptAsidePath(original);
  const uint32_t attributes = status.attributes & ~win32::kAttributeNormal;
  if (how == Keep::Move) {
    if (files_.MoveFile(path, kept, false)) {
      records_.push_back({Change::KeptAside, original, kept, attributes});
      return win32::kErrorSuccess;
    }
    // An earlier copy under the marked name is never overwritten.
    if (files_.LastError() == win32::kErrorAlreadyExists) return win32::kErrorAlreadyExists;
  }
  const uint32_t error = CopyFile(path, kept, attributes);
  if (error == win32::kErrorSuccess) records_.push_back({Change::KeptAside, original, kept, attributes});
  return error;
}

uint32_t InstallJournal::CopyFile(const std::string& from, const std::string& to, uint32_t attributes) {
  FileStatus existing;
  switch (QueryPresence(files_, to, existing)) {
    case Presence::Present:
      return win32::kErrorAlreadyExists;
    case Presence::Unknown:
      return files_.LastError();
    case Presence::Missing:
      break;
  }
  std::unique_ptr<File> source = files_.Open(from, OpenMode::ReadDenyWrite);
  if (!source) return files_.LastError();
  std::unique_ptr<File> copy = files_.Open(to, OpenMode::CreateExclusive);
  if (!copy) return files_.LastError();
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kCopyBlockSize]);
  uint32_t error = block ? win32::kErrorSuccess : win32::kErrorNotEnoughMemory;
  while (error == win32::kErrorSuccess) {
    uint32_t got = 0;
    if (!source->Read(block.get(), kCopyBlockSize, got)) {
      error = files_.LastError();
    } else if (got == 0) {
      break;
    } else if (!copy->Write(block.get(), got)) {
      error = files_.LastError();
    }
  }
  if (error == win32::kErrorSuccess && !copy->Close()) error = files_.LastError();
  (void)source->Close();
  if (error == win32::kErrorSuccess && attributes != win32::kAttributeArchive && !files_.SetAttributes(to, attributes))
    error = files_.LastError();
  if (error != win32::kErrorSuccess) {
    copy.reset();  // a half-made copy is closed and removed again
    (void)files_.DeleteFile(to);
  }
  return error;
}

void InstallJournal::DropLastCopy() {
  if (records_.empty() || records_.back().change != Change::KeptAside) return;
  const Record& record = records_.back();
  FileStatus status;
  status.attributes = record.attributes;
  // If the copy cannot go, the record stays: undoing it restores the same bytes.
  if (DeleteEvenIfReadOnly(files_, record.keptPath, status)) records_.pop_back();
}

bool InstallJournal::Covers(const std::string& path) const {
  const std::string wanted = Normalised(page_, path);
  return std::any_of(records_.begin(), records_.end(), [&](const Record& record) {
    return record.change != Change::CreatedFolder && EqualsIgnoreCase(page_, Normalised(page_, record.path), wanted);
  });
}

void InstallJournal::RollBack() {
  const bool removesFolders = std::any_of(records_.begin(), records_.end(),
                                          [](const Record& record) { return record.change == Change::CreatedFolder; });
  if (removesFolders && !startDirectory_.empty() && files_.GetCurrentDirectory() != startDirectory_)
    (void)files_.SetCurrentDirectory(startDirectory_);
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) Undo(*it);
  records_.clear();
}

void InstallJournal::Undo(const Record& record) {
  FileStatus status;
  switch (record.change) {
    case Change::CreatedFolder:
      (void)files_.RemoveDirectory(record.path);
      break;
    case Change::CreatedFile:
      if (QueryPresence(files_, record.path, status) == Presence::Present &&
          !(status.attributes & win32::kAttributeDirectory))
        (void)DeleteEvenIfReadOnly(files_, record.path, status);
      break;
    case Change::KeptAside:
      (void)PutBack(files_, record.keptPath, record.path);
      break;
  }
}

std::vector<std::string> InstallJournal::Commit() {
  std::vector<std::string> undeleted;
  for (const Record& record : records_) {
    if (record.change != Change::KeptAside) continue;
    FileStatus status;
    status.attributes = record.attributes;
    if (!DeleteEvenIfReadOnly(files_, record.keptPath, status)) undeleted.push_back(record.keptPath);
  }
  records_.clear();
  return undeleted;
}

void RestoreInterruptedCopies(FileSystem& files, const CodePage& page, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const std::string kept = KeptAsidePath(path);
    FileStatus keptStatus;
    if (QueryPresence(files, kept, keptStatus) != Presence::Present) continue;
    // The copy's own name tells the letter case the original had.
    const std::string original = WithStoredName(files, page, kept, kKeptAsideSuffix);
    (void)PutBack(files, kept, original.empty() ? path : original);
  }
}
