// Presence queries and the forced delete shared by the run, its undo and the
// list rewrite.
#include "engine/file_presence.h"

#include "platform/win32_codes.h"

Presence QueryPresence(FileSystem& files, const std::string& path, FileStatus& status) {
  if (files.GetStatus(path, status)) return Presence::Present;
  // Read straight after the failed GetStatus, before another call can change it; any other error
  // means Unknown.
  const uint32_t error = files.LastError();
  return (error == win32::kErrorFileNotFound || error == win32::kErrorPathNotFound) ? Presence::Missing
                                                                                    : Presence::Unknown;
}

bool DeleteEvenIfReadOnly(FileSystem& files, const std::string& path, const FileStatus& status) {
  // When clearing the read-only bit fails, no delete is tried.
  if ((status.attributes & win32::kAttributeReadOnly) &&
      !files.SetAttributes(path, status.attributes & ~win32::kAttributeReadOnly))
    return false;
  return files.DeleteFile(path);
}

bool PutKeptCopyBack(FileSystem& files, const std::string& kept, const std::string& path) {
  FileStatus status;
  // Only a present, read-only file has its bits changed; on Missing or Unknown the move is tried
  // as things are.
  if (QueryPresence(files, path, status) == Presence::Present && (status.attributes & win32::kAttributeReadOnly) &&
      !files.SetAttributes(path, status.attributes & ~(win32::kAttributeReadOnly | win32::kAttributeNormal)))
    return false;
  return files.MoveFile(kept, path, true);
}
