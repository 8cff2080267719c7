// An in-memory FileSystem with the Windows rules the installer meets: drive
// letters, case-insensitive names, '\\' and '/', relative paths against one
// current directory, "." and "..", read-only files, folders, sharing modes,
// optional drive capacity, fault injection (the Nth call of an operation
// fails with a chosen Win32 error) with a count of every call, and process
// death (the process stops before its Nth operation of any kind).
//
//   FakeFileSystem fs;                           // drive C: only, current C:\ .
//   fs.PutFile("C:\\Game\\a.txt", "old", win32::kAttributeReadOnly);
//   fs.FailCall(FsOp::Write, 2, win32::kErrorDiskFull);
//   auto before = fs.Snapshot();  ...  EXPECT_EQ(fs.Snapshot(), before);
//
// Names are compared with ASCII letters folded; the bytes of a double-byte
// character (code page given to the constructor) are compared as they are and
// a trail byte 0x5C is never a separator. Paths of MAX_PATH (260) bytes or
// more fail with ERROR_FILENAME_EXCED_RANGE. UNC paths are not served
// (ERROR_BAD_NETPATH).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "platform/file_system.h"

// Every operation that can be counted and made to fail. File operations count
// for handles opened through the FileSystem interface, not for handles that a
// test opens "as another process".
enum class FsOp {
  Open,
  Read,
  Write,
  Seek,
  Position,
  Length,
  Truncate,
  Close,
  Status,
  SetAttributes,
  Delete,
  Move,
  CreateDir,
  RemoveDir,
  FindFirst,
  SetCurrentDir,
  Flush,
};
inline constexpr int kFsOpCount = static_cast<int>(FsOp::Flush) + 1;
const char* FsOpName(FsOp op);

// One file or folder of a snapshot.
struct FsEntry {
  bool folder = false;
  std::string bytes;
  uint32_t attributes = 0;
  bool operator==(const FsEntry&) const = default;
};
// The whole tree: display path (as created, "C:\\Game\\a.txt"; folders end
// with '\\') -> entry. Equal snapshots mean "exactly as before".
using FsSnapshot = std::map<std::string, FsEntry>;
// Lines naming what differs, empty when equal (for test failure messages).
std::string DescribeDifferences(const FsSnapshot& expected, const FsSnapshot& actual);

class FakeFileSystem : public FileSystem {
 public:
  explicit FakeFileSystem(CodePage page = CodePage::ForNumber(932));
  ~FakeFileSystem() override;
  FakeFileSystem(const FakeFileSystem&) = delete;
  FakeFileSystem& operator=(const FakeFileSystem&) = delete;

  // FileSystem.
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool GetStatus(const std::string& path, FileStatus& status) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  bool DeleteFile(const std::string& path) override;
  bool MoveFile(const std::string& from, const std::string& to, bool replaceExisting) override;
  bool CreateDirectory(const std::string& path) override;
  bool RemoveDirectory(const std::string& path) override;
  // "dir\\." (or "dir\\..") finds the folder itself; otherwise the last part
  // is a name or a pattern with '*' and '?'. A trailing separator finds nothing.
  bool FindFirst(const std::string& pattern) override;
  // Not counted: a query whose failure would only cost the letter case.
  std::string StoredName(const std::string& path) override;
  std::string GetCurrentDirectory() override;
  bool SetCurrentDirectory(const std::string& path) override;
  uint32_t LastError() override;

  // Drives. C: exists from the start. A capacity limits the bytes of all files
  // on the drive: a write that would pass it fails with ERROR_DISK_FULL and
  // writes nothing.
  void AddDrive(char letter);
  void SetCapacity(char letter, uint64_t bytes);
  uint64_t UsedBytes(char letter) const;

  // Test set-up and inspection; they bypass counting and fault injection.
  // PutFile and PutFolder create missing parent folders.
  void PutFile(const std::string& path, std::string_view bytes, uint32_t attributes = 0x20);
  void PutFolder(const std::string& path);
  std::optional<std::string> ReadFile(const std::string& path) const;
  bool FileExists(const std::string& path) const;
  bool FolderExists(const std::string& path) const;
  // Attributes as GetStatus reports them; 0 when the path does not exist.
  uint32_t Attributes(const std::string& path) const;
  FsSnapshot Snapshot() const;
  // Display paths of the files and folders directly inside a folder.
  std::vector<std::string> List(const std::string& folder) const;

  // Opens a file as another process would: not counted, never failed by
  // injection, but subject to and imposing the sharing rules. Keep the handle
  // to hold the file open.
  std::unique_ptr<File> OpenAsOtherProcess(const std::string& path, OpenMode mode);

  // Fault injection: the nth call (1-based, counted since the last
  // ResetCallCounts) of op fails with error and has no effect. With sticky,
  // every later call fails as well (a device that stays broken).
  void FailCall(FsOp op, uint32_t nth, uint32_t error, bool sticky = false);
  void ClearFaults();
  uint32_t CallCount(FsOp op) const;
  void ResetCallCounts();
  // Calls about the file at path (by path or through its open handles) are
  // neither counted nor failed by injection, so that tests of other files'
  // calls are not shifted by it; they still are steps (below).
  void LeaveUncounted(const std::string& path);
  void CountEveryFile();

  // Process death: the process stops dead before its nth step (1-based,
  // counted since the last KillBeforeStep): every counted operation, and every
  // shortcut the shell saves for it, is a step. From then on nothing of the
  // process reaches the disk: each call fails without effect (the code may run
  // on, as the dead process's cleanup that never happens) until Revive, which
  // stands for the next process. Steps are logged (operation and path) for
  // tables of what was killed where.
  void KillBeforeStep(uint64_t nth);
  bool Killed() const;
  void Revive();
  uint64_t StepCount() const;
  const std::vector<std::string>& StepLog() const;
  // A step of the process that is no file-system call (the shell saving a
  // shortcut): false, after logging it, when the process is dead by then.
  bool TakeStep(const std::string& what);

  struct State;
  struct Node;

 private:
  std::shared_ptr<State> state_;
};

void PrintTo(const FsEntry& entry, std::ostream* os);
