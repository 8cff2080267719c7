// The run's journal on disk: its lines, the run's writer, and the recovery
// that a later start makes from it.
#include "engine/run_journal.h"

#include <map>
#include <optional>
#include <set>

#include "common/path_text.h"
#include "engine/file_presence.h"
#include "platform/win32_codes.h"

namespace {

constexpr std::string_view kHeaderTag = "run-journal";
constexpr std::string_view kHeaderVersion = "1";
constexpr uint64_t kMaxJournalBytes = 64u * 1024 * 1024;

struct KindName {
  JournalRecord::Kind kind;
  std::string_view name;
  int fields;  // after the tag
};
constexpr KindName kKinds[] = {
    {JournalRecord::Kind::NewFolder, "new-folder", 1},     {JournalRecord::Kind::NewFile, "new-file", 1},
    {JournalRecord::Kind::MovedAside, "moved-aside", 3},   {JournalRecord::Kind::CopyAside, "copy-aside", 3},
    {JournalRecord::Kind::CopiedAside, "copied-aside", 1}, {JournalRecord::Kind::Committed, "committed", 0},
};

uint32_t Checksum(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

// By hand, not through printf: that would bring the C library's whole
// formatting engine into the stub for eight digits.
std::string Hex8(uint32_t value) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[std::size_t(i)] = kDigits[value & 0xF];
  return text;
}

// The value of hexadecimal digits up to the first other character, as
// strtoul(text, nullptr, 16) reads a sealed field.
uint32_t ParseHex(const std::string& text) {
  uint32_t value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) break;
    value = value << 4 | uint32_t(digit);
  }
  return value;
}

// The fields joined by tabs, the checksum, CR LF.
std::string SealedLine(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += '\t';
    line += field;
  }
  line += '\t' + Hex8(Checksum(line));
  return line + "\r\n";
}

std::vector<std::string> SplitTabs(std::string_view text) {
  std::vector<std::string> fields(1);
  for (const char c : text) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// The fields of a whole line whose checksum matches; empty otherwise.
std::vector<std::string> OpenLine(std::string_view line) {
  const std::size_t tab = line.rfind('\t');
  if (tab == std::string_view::npos || line.size() - tab - 1 != 8) return {};
  if (Hex8(Checksum(line.substr(0, tab))) != line.substr(tab + 1)) return {};
  return SplitTabs(line.substr(0, tab));
}

std::optional<JournalRecord> RecordOf(const std::vector<std::string>& fields) {
  for (const KindName& kind : kKinds) {
    if (fields[0] != kind.name || static_cast<int>(fields.size()) != kind.fields + 1) continue;
    JournalRecord record;
    record.kind = kind.kind;
    if (kind.fields >= 1) record.path = fields[1];
    if (kind.fields == 3) {
      record.keptPath = fields[2];
      record.attributes = ParseHex(fields[3]);
    }
    return record;
  }
  return std::nullopt;
}

// Reads the whole file; 0 or the system's error.
uint32_t ReadWhole(FileSystem& files, const std::string& path, std::string& bytes) {
  std::unique_ptr<File> file = files.Open(path, OpenMode::ReadDenyWrite);
  if (!file) return files.LastError();
  uint64_t length = 0;
  if (!file->Length(length)) return files.LastError();
  if (length > kMaxJournalBytes) length = kMaxJournalBytes;  // a record past this was never written by us
  bytes.assign(length, '\0');
  uint64_t total = 0;
  while (total < length) {
    uint32_t got = 0;
    if (!file->Read(bytes.data() + total, static_cast<uint32_t>(length - total), got)) return files.LastError();
    if (got == 0) break;
    total += got;
  }
  bytes.resize(total);
  (void)file->Close();
  return win32::kErrorSuccess;
}

// Takes back a run that did not commit, newest change first. Every step
// looks at the disk before it acts, so that repeating it after a kill, or
// after the run's own rollback got part of the way, does no harm.
class Undo {
 public:
  Undo(FileSystem& files, RecoveryOutcome& outcome) : files_(files), outcome_(outcome) {}

  void Run(const std::vector<JournalRecord>& records) {
    // A kept original counts as whole when the last record about it says so:
    // a rename that failed may be followed by a copy that was cut short.
    std::map<std::string, bool> whole;
    for (const JournalRecord& record : records) {
      if (record.kind == JournalRecord::Kind::MovedAside) whole[record.keptPath] = true;
      if (record.kind == JournalRecord::Kind::CopyAside) whole[record.keptPath] = false;
      if (record.kind == JournalRecord::Kind::CopiedAside) whole[record.path] = true;
    }
    std::set<std::string> handled;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      const JournalRecord& record = *it;
      switch (record.kind) {
        case JournalRecord::Kind::NewFolder:
          // Not empty means something not of this run is in it: it stays.
          (void)files_.RemoveDirectory(record.path);
          break;
        case JournalRecord::Kind::NewFile:
          DeleteIfPresent(record.path);
          break;
        case JournalRecord::Kind::MovedAside:
        case JournalRecord::Kind::CopyAside:
          if (!handled.insert(record.keptPath).second) break;
          if (whole[record.keptPath])
            PutBackIfKept(record.keptPath, record.path);
          else
            DeleteIfPresent(record.keptPath);  // the original was never touched
          break;
        case JournalRecord::Kind::CopiedAside:
        case JournalRecord::Kind::Committed:
          break;
      }
    }
  }

  void DeleteIfPresent(const std::string& path) {
    FileStatus status;
    switch (QueryPresence(files_, path, status)) {
      case Presence::Missing:
        return;
      case Presence::Unknown:
        return Stuck(path, files_.LastError());
      case Presence::Present:
        break;
    }
    if (status.attributes & win32::kAttributeDirectory) return;
    if (!DeleteEvenIfReadOnly(files_, path, status)) Stuck(path, files_.LastError());
  }

 private:
  void PutBackIfKept(const std::string& kept, const std::string& path) {
    FileStatus status;
    switch (QueryPresence(files_, kept, status)) {
      case Presence::Missing:
        return;  // never moved, or already back
      case Presence::Unknown:
        return Stuck(path, files_.LastError());
      case Presence::Present:
        break;
    }
    if (!PutKeptCopyBack(files_, kept, path)) Stuck(path, files_.LastError());
  }

  void Stuck(const std::string& path, uint32_t error) {
    if (!outcome_.complete) return;
    outcome_.complete = false;
    outcome_.stuckPath = path;
    outcome_.stuckError = error;
  }

  FileSystem& files_;
  RecoveryOutcome& outcome_;
};

}  // namespace

std::string RunJournalPath(const CodePage& page, const std::string& installDir) {
  std::string path = installDir;
  EnsureTrailingSeparator(page, path);
  return path + std::string(kRunJournalName);
}

std::string EncodeJournalLine(const JournalRecord& record) {
  for (const KindName& kind : kKinds) {
    if (kind.kind != record.kind) continue;
    std::vector<std::string> fields{std::string(kind.name)};
    if (kind.fields >= 1) fields.push_back(record.path);
    if (kind.fields == 3) {
      fields.push_back(record.keptPath);
      fields.push_back(Hex8(record.attributes));
    }
    return SealedLine(fields);
  }
  return {};
}

JournalContents ParseJournal(std::string_view bytes) {
  JournalContents contents;
  std::size_t pos = 0;
  bool first = true;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string_view::npos) break;  // cut short
    const std::vector<std::string> fields = OpenLine(bytes.substr(pos, end - pos));
    pos = end + 2;
    if (fields.empty()) break;
    if (first) {
      if (fields.size() != 2 || fields[0] != kHeaderTag || fields[1] != kHeaderVersion) break;
      contents.started = true;
      first = false;
      continue;
    }
    const std::optional<JournalRecord> record = RecordOf(fields);
    if (!record) break;
    if (record->kind == JournalRecord::Kind::Committed) {
      contents.committed = true;
      break;
    }
    contents.records.push_back(*record);
  }
  return contents;
}

RunJournalFile::RunJournalFile(FileSystem& files) : files_(files) {}

RunJournalFile::~RunJournalFile() { Close(); }

void RunJournalFile::Begin(std::string path) {
  Close();
  path_ = std::move(path);
  started_ = false;
}

uint32_t RunJournalFile::Append(const JournalRecord& record) {
  if (path_.empty()) return win32::kErrorSuccess;  // a run without a journal (no install folder)
  std::string text;
  if (!started_) {
    file_ = files_.Open(path_, OpenMode::CreateDenyWrite);
    if (!file_) return files_.LastError();
    started_ = true;
    text = SealedLine({std::string(kHeaderTag), std::string(kHeaderVersion)});
  }
  if (!file_) return win32::kErrorInvalidHandle;  // closed after a failed write: the run must stop
  text += EncodeJournalLine(record);
  // Every record is written before its change is made, so it outlives a killed
  // process. It is also flushed, with every record before it, when the change
  // destroys something (an original renamed away, about to be replaced, or
  // the commit after which kept originals are deleted): only then could a
  // power cut lose what recovery needs. A new file or folder whose record a
  // power cut lost is at worst left over; flushing each of them would cost a
  // game's thousands of new files a disk flush apiece.
  const bool beforeDestructiveStep = record.kind == JournalRecord::Kind::MovedAside ||
                                     record.kind == JournalRecord::Kind::CopiedAside ||
                                     record.kind == JournalRecord::Kind::Committed;
  if (!file_->Write(text.data(), static_cast<uint32_t>(text.size())) || (beforeDestructiveStep && !file_->Flush())) {
    const uint32_t error = files_.LastError();
    file_.reset();  // what follows a torn line would never be read
    return error == win32::kErrorSuccess ? win32::kErrorWriteFault : error;
  }
  return win32::kErrorSuccess;
}

void RunJournalFile::Close() {
  if (file_) (void)file_->Close();
  file_.reset();
}

void RunJournalFile::Forget() {
  Close();
  path_.clear();
  started_ = false;
}

std::vector<std::string> DeleteWithRetries(Platform& platform, std::vector<std::string> paths) {
  FileSystem& files = platform.files;
  const auto deleted = [&](const std::string& path) {
    FileStatus status;
    const Presence presence = QueryPresence(files, path, status);
    if (presence == Presence::Missing) return true;
    return presence == Presence::Present && DeleteEvenIfReadOnly(files, path, status);
  };
  for (int attempt = 0; attempt < 20 && !paths.empty(); ++attempt) {
    platform.system.Sleep(100);
    std::erase_if(paths, deleted);
  }
  return paths;
}

RecoveryOutcome RecoverInterruptedRun(Platform& platform, const std::string& installDir) {
  FileSystem& files = platform.files;
  RecoveryOutcome outcome;
  const std::string journalPath = RunJournalPath(platform.codePage, installDir);
  FileStatus status;
  switch (QueryPresence(files, journalPath, status)) {
    case Presence::Missing:
      return outcome;
    case Presence::Unknown:
      outcome.found = RecoveryOutcome::Found::UnfinishedRun;
      outcome.complete = false;
      outcome.stuckPath = journalPath;
      outcome.stuckError = files.LastError();
      return outcome;
    case Presence::Present:
      break;
  }
  std::string bytes;
  if (const uint32_t error = ReadWhole(files, journalPath, bytes)) {
    outcome.found = RecoveryOutcome::Found::UnfinishedRun;
    outcome.complete = false;
    outcome.stuckPath = journalPath;
    outcome.stuckError = error;
    return outcome;
  }
  const JournalContents contents = ParseJournal(bytes);
  Undo undo(files, outcome);
  if (contents.committed) {
    outcome.found = RecoveryOutcome::Found::CommittedRun;
    for (const JournalRecord& record : contents.records) {
      if (record.kind == JournalRecord::Kind::MovedAside || record.kind == JournalRecord::Kind::CopyAside)
        undo.DeleteIfPresent(record.keptPath);
    }
  } else if (contents.started) {
    outcome.found = RecoveryOutcome::Found::UnfinishedRun;
    undo.Run(contents.records);
  }
  if (!outcome.complete) return outcome;
  // Last: until the journal goes, a later start can still finish the work.
  if (!DeleteEvenIfReadOnly(files, journalPath, status)) {
    outcome.complete = false;
    outcome.stuckPath = journalPath;
    outcome.stuckError = files.LastError();
  }
  return outcome;
}
