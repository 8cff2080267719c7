// Arbitrary bytes as the whole installer file: read as a package and, when
// that succeeds, installed into a fake game folder that already holds files,
// a read-only file, a list file and a desktop shortcut. A few bytes after the
// data area, where a signature would lie, pick one file-system call that fails
// in a second run of the same package. A failed run leaves every file and
// folder exactly as before; a successful one shows nothing, leaves no kept
// copy behind, has every written file in place and leaves the files that no
// entry names alone.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/read_package.h"
#include "engine/install_journal.h"
#include "fakes/fake_platform.h"
#include "package/format.h"
#include "package/package_reader.h"
#include "platform/win32_codes.h"
#include "unpack/install_run.h"
#include "unpack/stream_decoder.h"

namespace {

// Bounds per input: decoded bytes (the decoder allocates what a stream header
// declares) and the bytes the fake drive may hold besides the input itself.
constexpr uint64_t kMaxDecodedBytes = 1u << 20;
constexpr uint64_t kDriveRoom = 2u << 20;
// A packed chunk this long holds its stream's magic and decoded size.
constexpr std::size_t kDeclaredSizeEnd = format::kStreamDecodedSizeOffset + 4;

constexpr const char* kInstaller = "C:\\setup.exe";
constexpr const char* kInstallDir = "C:\\Game\\";
constexpr const char* kDesktop = "C:\\Desktop";
constexpr const char* kOldList = "C:\\Game\\game.exe\r\nADDDIR C:\\Game\\Save\\\r\n";

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The one failing call of the second run, from the bytes behind the data area.
struct Fault {
  FsOp op;
  uint32_t nth;
  uint32_t error;
};

std::optional<Fault> FaultFromTrailer(std::string_view trailer) {
  if (trailer.size() < 3) return std::nullopt;
  const uint8_t op = uint8_t(trailer[0]) % kFsOpCount;
  const uint32_t nth = 1 + uint8_t(trailer[1]) % 48;
  static constexpr uint32_t kErrors[] = {win32::kErrorDiskFull, win32::kErrorAccessDenied,
                                         win32::kErrorSharingViolation, win32::kErrorWriteFault};
  return Fault{static_cast<FsOp>(op), nth, kErrors[uint8_t(trailer[2]) % 4]};
}

// Where every chunk lies; false when the packed chunks would decode to more
// than this target allows per input.
bool DecodedSizeWithinBound(std::string_view bytes, const InstallerEngine& engine, uint64_t& dataEnd) {
  uint64_t position = engine.dataStart;
  uint64_t decoded = 0;
  for (const FileEntry& entry : engine.entries) {
    for (const ChunkRecord& chunk : entry.chunks) {
      decoded += chunk.unpackedSize == chunk.storedSize ? chunk.storedSize : 0;
      if (chunk.unpackedSize != chunk.storedSize && chunk.storedSize >= kDeclaredSizeEnd &&
          position + kDeclaredSizeEnd <= bytes.size()) {
        const auto* at = reinterpret_cast<const uint8_t*>(bytes.data() + position);
        if (format::LoadU32(at + format::kStreamMagicOffset) == format::kStreamMagicValue) {
          decoded += format::LoadU32(at + format::kStreamDecodedSizeOffset);
        }
      }
      position += chunk.storedSize;
    }
  }
  dataEnd = position;
  return decoded <= kMaxDecodedBytes;
}

void PutTarget(FakePlatform& fake, std::string_view installer) {
  fake.shell.specialFolders[0x19] = kDesktop;
  fake.files.PutFile(kInstaller, installer);
  fake.files.PutFile("C:\\Desktop\\Old.lnk", "an old shortcut", win32::kAttributeReadOnly);
  fake.files.PutFile("C:\\Game\\game.exe", "old game");
  fake.files.PutFile("C:\\Game\\Save\\config.ini", "volume=3", win32::kAttributeReadOnly);
  fake.files.PutFile("C:\\Game\\vudoda.dat", kOldList);
  fake.files.PutFolder("C:\\Game\\Data");
  fake.files.SetCapacity('C', fake.files.UsedBytes('C') + kDriveRoom);
}

// ASCII letters folded, slashes as backslashes: enough to tell which present
// files an entry may name (a looser match only spares more files from the check).
// Windows names a file the same with or without trailing dots and blanks on
// each component ("GAME.EXE " is GAME.EXE), and without regard to case.
std::string Key(std::string_view path) {
  std::string key;
  for (char c : path) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c == '/') c = '\\';
    if (c == '\\')
      while (!key.empty() && (key.back() == '.' || key.back() == ' ')) key.pop_back();
    key += c;
  }
  while (!key.empty() && (key.back() == '.' || key.back() == ' ')) key.pop_back();
  return key;
}

bool NamedByAnEntry(const InstallerEngine& engine, const std::string& path) {
  for (const FileEntry& entry : engine.entries)
    if (Key(engine.installDir + entry.name) == Key(path)) return true;
  return false;
}

bool IsUnder(const std::string& path, std::string_view folder) { return Key(path).rfind(Key(folder), 0) == 0; }

void CheckSuccess(FakePlatform& fake, const InstallerEngine& engine, const FsSnapshot& before) {
  const FsSnapshot after = fake.files.Snapshot();
  Require(fake.ui.Boxes().empty(), "a successful run showed a message");
  // A kept copy left behind would be put back over the new file by a later run.
  for (const auto& [path, entry] : after)
    Require(path.find(kKeptAsideSuffix) == std::string::npos, "a kept copy outlived a successful run");
  // A written entry is a file now. An entry without size keeps whatever was
  // there, even a folder of that name, as the run keeps any present path.
  for (const FileEntry& entry : engine.entries) {
    if (entry.flags & ENTRY_SKIP_DATA) continue;
    FileStatus status;
    const bool present = fake.files.GetStatus(engine.installDir + entry.name, status);
    const bool isFile = present && !(status.attributes & win32::kAttributeDirectory);
    if (!(entry.size == 0 ? present : isFile)) std::fprintf(stderr, "entry: %s\n", entry.name.c_str());
    Require(entry.size == 0 ? present : isFile, "an installed entry is missing afterwards");
  }
  // Files below the game folder that no entry names keep their bytes; only
  // the list file may change.
  for (const auto& [path, entry] : before) {
    if (entry.folder || !IsUnder(path, engine.installDir) || NamedByAnEntry(engine, path)) continue;
    if (Key(path) == Key(engine.uninstallInfoPath)) continue;
    const auto now = after.find(path);
    Require(now != after.end() && now->second == entry, "a file that no entry names changed");
  }
}

// One read and run of the installer; the fault, if any, is armed after the
// read. Returns the run's result (0 also when the package does not read).
int InstallOnce(std::string_view installer, const std::optional<Fault>& fault, bool useAddFilesList) {
  FakePlatform fake;
  PutTarget(fake, installer);
  InstallerEngine engine(fake.platform, kInstaller, "");
  const int read = ReadPackage(engine);
  Require(fake.ui.Boxes().size() == (read == 1 ? 0u : 1u), "the reader's one box");
  if (read != 1) return 0;
  engine.installDir = kInstallDir;
  engine.uninstallInfoPath = useAddFilesList ? "C:\\Game\\addfiles.dat" : "C:\\Game\\vudoda.dat";
  engine.useAddFilesList = useAddFilesList;
  engine.entryPauseMilliseconds = 0;
  fake.files.ResetCallCounts();
  if (fault) fake.files.FailCall(fault->op, fault->nth, fault->error);

  const FsSnapshot before = fake.files.Snapshot();
  const int result = RunInstall(engine);
  fake.files.ClearFaults();  // a fault the run never reached must not fail the checks
  if (result == 0) {
    const FsSnapshot after = fake.files.Snapshot();
    if (after != before) std::fprintf(stderr, "%s", DescribeDifferences(before, after).c_str());
    Require(after == before, "a failed run left the target changed");
    return 0;
  }
  CheckSuccess(fake, engine, before);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view installer(reinterpret_cast<const char*>(data), size);

  // A first read decides whether the package is small enough to install.
  FakePlatform probe;
  probe.files.PutFile(kInstaller, installer);
  InstallerEngine engine(probe.platform, kInstaller, "");
  if (ReadPackage(engine) != 1) return 0;
  uint64_t dataEnd = 0;
  if (!DecodedSizeWithinBound(installer, engine, dataEnd)) return 0;
  const std::string_view trailer = dataEnd < size ? installer.substr(dataEnd) : std::string_view();
  const bool useAddFilesList = !trailer.empty() && (uint8_t(trailer[0]) & 0x80);

  // The fault goes only into a package that installs without it, so that it is
  // the run's one failure and never lands in the rollback of another.
  if (InstallOnce(installer, std::nullopt, useAddFilesList) == 0) return 0;
  if (const auto fault = FaultFromTrailer(trailer)) (void)InstallOnce(installer, fault, useAddFilesList);
  return 0;
}
