// Keeping replaced files aside, and rolling a run back or committing it.
#include "engine/install_journal.h"

#include <algorithm>
#include <memory>
#include <new>

#include "common/path_text.h"
#include "engine/file_presence.h"
#include "platform/win32_codes.h"

namespace {
constexpr uint32_t kCopyBlockSize = 64 * 1024;

std::string Normalised(const CodePage& page, const std::string& path) {
  std::string text = path;
  SlashesToBackslashes(page, text);
  return text;
}
}  // namespace

std::string KeptAsidePath(const std::string& path) { return path + std::string(kKeptAsideSuffix); }

InstallJournal::InstallJournal(FileSystem& files, const CodePage& page) : files_(files), page_(page), disk_(files) {}

void InstallJournal::Begin(const std::string& journalPath) {
  records_.clear();
  startDirectory_ = files_.GetCurrentDirectory();
  disk_.Begin(journalPath);
}

uint32_t InstallJournal::NoteCreatedFolder(const std::string& path) {
  if (const uint32_t error = disk_.Append({JournalRecord::Kind::NewFolder, path, {}, 0})) return error;
  records_.push_back({Change::CreatedFolder, path, {}, 0});
  return win32::kErrorSuccess;
}

uint32_t InstallJournal::NoteCreatedFile(const std::string& path) {
  if (const uint32_t error = disk_.Append({JournalRecord::Kind::NewFile, path, {}, 0})) return error;
  records_.push_back({Change::CreatedFile, path, {}, 0});
  return win32::kErrorSuccess;
}

namespace {
// The folder of path followed by the name as the file system stores it, so
// that a file put back keeps the letter case it had.
std::string WithStoredName(FileSystem& files, const CodePage& page, const std::string& path) {
  const std::string stored = files.StoredName(path);
  if (stored.empty()) return {};
  const PathParts parts = SplitPath(page, path);
  return parts.drive + parts.directory + stored;
}
}  // namespace

uint32_t InstallJournal::KeepAside(const std::string& path, const FileStatus& status, Keep how) {
  std::string original = WithStoredName(files_, page_, path);
  if (original.empty()) original = path;
  const std::string kept = KeptAsidePath(original);
  const uint32_t attributes = status.attributes & ~win32::kAttributeNormal;
  // An earlier copy under the marked name is never overwritten, nor named in
  // this run's journal, which would have a later start put it back.
  FileStatus existing;
  switch (QueryPresence(files_, kept, existing)) {
    case Presence::Present:
      return win32::kErrorAlreadyExists;
    case Presence::Unknown:
      return files_.LastError();
    case Presence::Missing:
      break;
  }
  if (how == Keep::Move) {
    if (const uint32_t error = disk_.Append({JournalRecord::Kind::MovedAside, original, kept, attributes}))
      return error;
    if (files_.MoveFile(path, kept, false)) {
      records_.push_back({Change::KeptAside, original, kept, attributes});
      return win32::kErrorSuccess;
    }
    if (files_.LastError() == win32::kErrorAlreadyExists) return win32::kErrorAlreadyExists;
  }
  return CopyAside(path, original, kept, attributes);
}

// The copy is announced, made, put on the disk, and only then said whole: a
// later start deletes a copy cut short and leaves the original, which was
// not touched yet.
uint32_t InstallJournal::CopyAside(const std::string& path, const std::string& original, const std::string& kept,
                                   uint32_t attributes) {
  if (const uint32_t error = disk_.Append({JournalRecord::Kind::CopyAside, original, kept, attributes})) return error;
  if (const uint32_t error = CopyFile(path, kept, attributes)) return error;
  if (const uint32_t error = disk_.Append({JournalRecord::Kind::CopiedAside, kept, {}, 0})) {
    FileStatus copied;
    copied.attributes = attributes;
    (void)DeleteEvenIfReadOnly(files_, kept, copied);  // should it stay, the journal says it is not whole
    return error;
  }
  records_.push_back({Change::KeptAside, original, kept, attributes});
  return win32::kErrorSuccess;
}

// The caller made sure that nothing is at to.
uint32_t InstallJournal::CopyFile(const std::string& from, const std::string& to, uint32_t attributes) {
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
  // On the disk before the journal calls it whole.
  if (error == win32::kErrorSuccess && !copy->Flush()) error = files_.LastError();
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

void InstallJournal::ForgetLastCreated() {
  // The journal on disk keeps its line: should this run not get to its end,
  // a later start removes the folder only when empty, and deletes no file
  // that the run found missing.
  if (!records_.empty() && records_.back().change != Change::KeptAside) records_.pop_back();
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

bool InstallJournal::RollBack() {
  const bool removesFolders = std::any_of(records_.begin(), records_.end(),
                                          [](const Record& record) { return record.change == Change::CreatedFolder; });
  if (removesFolders && !startDirectory_.empty() && files_.GetCurrentDirectory() != startDirectory_)
    (void)files_.SetCurrentDirectory(startDirectory_);
  bool complete = true;
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) complete = Undo(*it) && complete;
  records_.clear();
  return complete;
}

bool InstallJournal::Undo(const Record& record) {
  FileStatus status;
  switch (record.change) {
    case Change::CreatedFolder:
      (void)files_.RemoveDirectory(record.path);
      return true;
    case Change::CreatedFile:
      switch (QueryPresence(files_, record.path, status)) {
        case Presence::Missing:
          return true;
        case Presence::Unknown:
          return false;
        case Presence::Present:
          break;
      }
      return (status.attributes & win32::kAttributeDirectory) || DeleteEvenIfReadOnly(files_, record.path, status);
    case Change::KeptAside:
      return PutKeptCopyBack(files_, record.keptPath, record.path);
  }
  return false;
}

uint32_t InstallJournal::MarkCommitted() {
  if (!disk_.Started()) return win32::kErrorSuccess;  // nothing was changed
  return disk_.Append({JournalRecord::Kind::Committed, {}, {}, 0});
}

std::string InstallJournal::EndJournal() {
  std::string path = disk_.Started() ? disk_.Path() : std::string();
  disk_.Forget();
  return path;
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
