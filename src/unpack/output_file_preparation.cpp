// Folder creation (level by level, double-byte aware), keeping a replaced file
// aside, and opening the output file.
#include "unpack/output_file_preparation.h"

#include <string_view>

#include "common/path_text.h"
#include "engine/file_presence.h"
#include "platform/win32_codes.h"

namespace {

// Length of the part of folder that names a root and is never created: "C:"
// and "C:\\", "\\\\server\\share\\", or a leading "\\". A relative folder has none.
std::size_t RootLength(const CodePage& page, std::string_view folder) {
  if (folder.size() >= 2 && folder[1] == ':' && !page.IsLeadByte(static_cast<unsigned char>(folder[0])))
    return folder.size() > 2 && IsSeparator(folder[2]) ? 3 : 2;
  if (folder.empty() || !IsSeparator(folder[0])) return 0;
  if (folder.size() < 2 || !IsSeparator(folder[1])) return 1;
  // A network path: the server and the share are not folders of ours.
  int separatorsLeft = 2;
  std::size_t end = folder.size();
  ForEachChar(page, folder.substr(2), [&](std::size_t pos, std::size_t length) {
    if (separatorsLeft > 0 && length == 1 && IsSeparator(folder[2 + pos]) && --separatorsLeft == 0) end = 2 + pos + 1;
  });
  return end;
}

// Ends of the successive levels of folder: every prefix that ends at a
// single-byte separator or colon.
std::vector<std::size_t> LevelEnds(const CodePage& page, std::string_view folder) {
  std::vector<std::size_t> ends;
  ForEachChar(page, folder, [&](std::size_t pos, std::size_t length) {
    if (length == 1 && (IsSeparator(folder[pos]) || folder[pos] == ':')) ends.push_back(pos + 1);
  });
  return ends;
}

Fault Fail(uint32_t error) { return Fault::System(FaultKind::CreateFailed, error); }

constexpr uint32_t kAttributesInTheWay = win32::kAttributeReadOnly | win32::kAttributeHidden | win32::kAttributeSystem;

// What was done to make room for the output file, so that a failed open can
// leave the original exactly as it was.
struct Room {
  std::string openPath;            // where to open: the path, spelt as the file it replaces
  bool copiedAside = false;        // a copy was kept and the original is still in place
  bool attributesCleared = false;  // its read-only, hidden or system bits were cleared
  uint32_t attributes = 0;         // its attributes before
};

// Keeps an existing file aside (unless this run made or kept it already) and
// clears the attribute bits that would stop the open.
StepFault MakeRoomForOutput(InstallerEngine& engine, const std::string& path, Room& room) {
  FileSystem& files = engine.platform.files;
  FileStatus status;
  Presence presence = QueryPresence(files, path, status);
  if (presence == Presence::Unknown) return Fail(files.LastError());
  if (presence == Presence::Missing || (status.attributes & win32::kAttributeDirectory)) return std::nullopt;
  if (!engine.journal.Covers(path)) {
    if (const uint32_t error = engine.journal.KeepAside(path, status, InstallJournal::Keep::Move)) return Fail(error);
    // The new file takes the name as it was spelt on disk, as writing over it would.
    room.openPath = engine.journal.Records().back().path;
    // Renamed: the path is free. Copied: the original is still there.
    presence = QueryPresence(files, path, status);
    if (presence == Presence::Unknown) return Fail(files.LastError());
    if (presence == Presence::Missing) return std::nullopt;
    room.copiedAside = true;
  }
  // Read-only stops the open; hidden and system stop it from truncating.
  room.attributes = status.attributes & ~win32::kAttributeNormal;
  if (room.attributes & kAttributesInTheWay) {
    if (!files.SetAttributes(path, room.attributes & ~kAttributesInTheWay)) return Fail(files.LastError());
    room.attributesCleared = true;
  }
  return std::nullopt;
}

// The open failed, so the original was not touched: its attribute bits go
// back and a copy kept of it is not needed.
void GiveRoomBack(InstallerEngine& engine, const Room& room) {
  if (room.attributesCleared) (void)engine.platform.files.SetAttributes(room.openPath, room.attributes);
  if (room.copiedAside) engine.journal.DropLastCopy();
}

}  // namespace

StepFault CreateMissingFolders(InstallerEngine& engine, const std::string& folder) {
  FileSystem& files = engine.platform.files;
  const CodePage& page = engine.platform.codePage;
  const std::size_t rootLength = RootLength(page, folder);
  if (engine.knownFolders.count(folder)) return std::nullopt;
  for (const std::size_t end : LevelEnds(page, folder)) {
    if (end <= rootLength) continue;
    std::string level = folder.substr(0, end);
    if (engine.knownFolders.count(level)) continue;
    if (!files.FindFirst(level + ".")) {
      if (const uint32_t error = engine.journal.NoteCreatedFolder(level)) return Fail(error);
      if (!files.CreateDirectory(level)) {
        const uint32_t error = files.LastError();
        engine.journal.ForgetLastCreated();
        return Fail(error);
      }
      // The full path, so that the list and the removal name this folder
      // whatever the current directory is.
      engine.installedItems.Add(level, ItemOrigin::CreatedFolder);
    }
    engine.knownFolders.insert(std::move(level));
  }
  return std::nullopt;
}

namespace {

// The folders, room for the file, and the open.
StepFault OpenOutputFile(InstallerEngine& engine, const FileEntry& entry) {
  FileSystem& files = engine.platform.files;
  const std::string path = engine.installDir + entry.name;
  const PathParts parts = SplitPath(engine.platform.codePage, path);
  const std::string folder = parts.drive + parts.directory;
  if (!folder.empty()) engine.installedItems.Add(folder, ItemOrigin::FolderRecord);
  if (StepFault fault = CreateMissingFolders(engine, folder)) return fault;

  engine.AbortOutputFile();
  Room room;
  room.openPath = path;
  if (StepFault fault = MakeRoomForOutput(engine, path, room)) return fault;
  const bool noted = !engine.journal.Covers(path);
  if (noted) {
    if (const uint32_t error = engine.journal.NoteCreatedFile(path)) return Fail(error);
  }
  std::unique_ptr<File> output = files.Open(room.openPath, OpenMode::CreateExclusive);
  if (!output) {
    const uint32_t error = files.LastError();
    if (noted) engine.journal.ForgetLastCreated();
    GiveRoomBack(engine, room);
    return Fail(error);
  }
  engine.outputFile = std::move(output);
  engine.outputPath = room.openPath;
  return std::nullopt;
}

}  // namespace

StepFault PrepareOutputFile(InstallerEngine& engine, const FileEntry& entry) {
  StepFault fault = OpenOutputFile(engine, entry);
  if (fault) fault->subject = entry.name;
  return fault;
}
