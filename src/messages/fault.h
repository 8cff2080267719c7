// A failure as a value: what failed, where, and what it is about. The core
// returns these; the one place per step that shows them turns each into the
// boxes the player sees (fault_report.h), and `pack` reads the same values to
// say where a package is damaged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class FaultKind : uint8_t {
  // Reading the package behind the executable.
  PackageCannotOpen,              // subject: the executable's path
  NoPackageMarker,                // no marker, or a header offset of 100 or less
  HeaderBeyondEnd,                // offset: the header offset; value: the file's length
  BadSignature,                   // offset: the header offset (or a failed seek there)
  EntryCountMissing,              // offset: where the count should be
  EntryCountZero,                 // offset: the count's
  EntryCountTooLarge,             // offset: the count's; value: the count
  EntryUnreadable,                // offset: the entry's; entry
  NameOutsideFolder,              // offset: the entry's; entry; subject: its name
  ShortcutOutsideDesktop,         // offset: the entry's; entry; subject: the shortcut name
  DeletedShortcutOutsideDesktop,  // an "A_SCUT_DEL" argument; subject: it
  DataBeyondEnd,                  // offset: the chunk's; entry, chunk; value: where its data would end

  // One chunk of the install run. Only the first four have a box of their own.
  StoredWriteFailed,
  DecodedWriteFailed,
  OutOfMemory,
  StreamCorrupt,      // a packed stream the decoder refuses
  PackageReadFailed,  // the package could not be read or sought, or ends early

  // The install run.
  CreateFailed,      // subject: the entry's name; systemError: why
  UnpackFailed,      // subject: the entry's name; cause: the chunk's fault
  ListCreateFailed,  // systemError: why
  ListOpenFailed,    // systemError: why

  // Start-up.
  UnsupportedPlatform,
  EditionMissing,
  EditionPresent,
  TargetNotFound,  // subject: the folder found; detail: the list path found
  RegistryMissing,
  DiskFull,
  FolderNotChosen,          // the player chose to stop: nothing more to show
  InterruptedRunNotUndone,  // subject: the file that could not be put back or deleted; systemError: why

  // After the run.
  LaunchFailed,  // subject: the program
};

inline constexpr uint32_t kNoIndex = 0xFFFFFFFF;

struct Fault {
  explicit Fault(FaultKind kind) : what(kind) {}

  FaultKind what;
  std::string subject;                  // the file, path or program the message names
  std::string detail;                   // a second text some messages carry
  std::optional<uint32_t> systemError;  // the system's text, shown first
  std::optional<FaultKind> cause;       // the chunk's fault under a file's
  std::optional<uint64_t> offset;       // in the package file
  uint32_t entry = kNoIndex;            // file-table index, from 0
  uint32_t chunk = kNoIndex;            // chunk index within the entry, from 0
  uint64_t value = 0;                   // the number the fault is about

  static Fault Of(FaultKind what) { return Fault{what}; }
  static Fault About(FaultKind what, std::string subject) {
    Fault fault{what};
    fault.subject = std::move(subject);
    return fault;
  }
  static Fault System(FaultKind what, uint32_t systemError) {
    Fault fault{what};
    fault.systemError = systemError;
    return fault;
  }
};

// What a step returns: nothing when it succeeded.
using StepFault = std::optional<Fault>;
