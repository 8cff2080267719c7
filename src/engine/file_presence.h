// Asking whether a path exists, telling "not there" apart from a query that
// failed: deciding to write over a file on a failed query could destroy a file
// that the run must keep.
#pragma once

#include <string>

#include "platform/file_system.h"

enum class Presence { Missing, Present, Unknown };

// GetStatus; Missing when the file or its folder is not found, Unknown (with
// the system's error in LastError) when the query itself failed.
[[nodiscard]] Presence QueryPresence(FileSystem& files, const std::string& path, FileStatus& status);

// Deletes the file at path, clearing its read-only bit first when status has it.
[[nodiscard]] bool DeleteEvenIfReadOnly(FileSystem& files, const std::string& path, const FileStatus& status);

// Moves a kept copy back over whatever is at path now, in one step, clearing
// a read-only bit of what is there first: either the original is back or
// nothing changed but that bit.
[[nodiscard]] bool PutKeptCopyBack(FileSystem& files, const std::string& kept, const std::string& path);
