// The one table of which boxes each fault shows.
#include "messages/fault_report.h"

#include "messages/show_message.h"

namespace {

// The message before the "maybe damaged" note of a package refusal; none for
// a record that cannot be read, which has nothing more to say.
std::optional<msg::Id> RefusalReason(FaultKind what) {
  switch (what) {
    case FaultKind::NoPackageMarker:
      return msg::kDataError;
    case FaultKind::HeaderBeyondEnd:
    case FaultKind::DataBeyondEnd:
      return msg::kSizeDataError;
    case FaultKind::EntryCountMissing:
    case FaultKind::EntryCountZero:
    case FaultKind::NameOutsideFolder:
    case FaultKind::ShortcutOutsideDesktop:
    case FaultKind::DeletedShortcutOutsideDesktop:
      return msg::kSettingsDataError;
    default:
      return std::nullopt;
  }
}

bool IsPackageRefusal(FaultKind what) {
  return what == FaultKind::PackageCannotOpen || what == FaultKind::BadSignature ||
         what == FaultKind::EntryCountTooLarge || what == FaultKind::EntryUnreadable || RefusalReason(what);
}

// A chunk's own message, shown before its file's.
std::optional<msg::Id> ChunkMessage(FaultKind what) {
  switch (what) {
    case FaultKind::StoredWriteFailed:
      return msg::kWriteStoredFailed;
    case FaultKind::DecodedWriteFailed:
      return msg::kWriteDecodedFailed;
    case FaultKind::OutOfMemory:
      return msg::kNoMemory;
    case FaultKind::StreamCorrupt:
      return msg::kInternalError;
    default:
      return std::nullopt;
  }
}

bool IsListFault(FaultKind what) { return what == FaultKind::ListCreateFailed || what == FaultKind::ListOpenFailed; }

void ShowSystemText(Platform& platform, const Fault& fault) {
  if (fault.systemError) ShowMessage(platform.ui, platform.system.FormatSystemError(*fault.systemError));
}

std::string TargetNotFoundText(UserInterface& ui, const Fault& fault) {
  std::string text = ui.LoadMessage(msg::kTargetNotFound);
  if (!fault.subject.empty()) text += "[" + fault.subject + "]\n";
  if (!fault.detail.empty()) text += "[" + fault.detail + "]";
  return text;
}

// The message each step's fault shows as its own box; a message with %s
// names the fault's subject.
std::optional<msg::Id> StepMessage(FaultKind what) {
  switch (what) {
    case FaultKind::CreateFailed:
      return msg::kCreateFailed;
    case FaultKind::UnpackFailed:
      return msg::kUnpackFailed;
    case FaultKind::ListCreateFailed:
      return msg::kListCreateFailed;
    case FaultKind::ListOpenFailed:
      return msg::kListOpenFailed;
    case FaultKind::UnsupportedPlatform:
      return msg::kUnsupportedPlatform;
    case FaultKind::EditionMissing:
      return msg::kEditionMissing;
    case FaultKind::EditionPresent:
      return msg::kEditionPresent;
    case FaultKind::RegistryMissing:
      return msg::kRegistryMissing;
    case FaultKind::DiskFull:
      return msg::kDiskFull;
    case FaultKind::InterruptedRunNotUndone:
      return msg::kInterruptedRunNotUndone;
    case FaultKind::LaunchFailed:
      return msg::kLaunchFailed;
    default:
      // A chunk's fault on its own (a chunk step tried by itself).
      return ChunkMessage(what);
  }
}

// The step's own box, after the system's text and the chunk's message.
void ShowStepMessage(Platform& platform, const Fault& fault) {
  UserInterface& ui = platform.ui;
  if (fault.what == FaultKind::TargetNotFound) {
    ShowMessage(ui, TargetNotFoundText(ui, fault));
  } else if (IsPackageRefusal(fault.what)) {
    ShowMessage(ui, PackageRefusalText(ui, fault));
  } else if (const auto id = StepMessage(fault.what)) {
    ShowMessage(ui, FormatMessageId(ui, *id, fault.subject));
  }
}

}  // namespace

std::vector<msg::Id> PackageRefusalMessages(const Fault& fault) {
  std::vector<msg::Id> ids;
  if (fault.what == FaultKind::PackageCannotOpen) {
    ids.push_back(msg::kOpenFailed);
  } else if (const auto reason = RefusalReason(fault.what)) {
    ids.push_back(*reason);
  }
  ids.push_back(msg::kMaybeDamaged);
  return ids;
}

std::string PackageRefusalText(UserInterface& ui, const Fault& fault) {
  std::string text;
  for (const msg::Id id : PackageRefusalMessages(fault))
    text += id == msg::kOpenFailed ? FormatMessageId(ui, id, fault.subject) : ui.LoadMessage(id);
  return text;
}

void ShowFaultBeforeRollback(Platform& platform, const Fault& fault) {
  ShowSystemText(platform, fault);
  if (fault.cause) {
    if (const auto id = ChunkMessage(*fault.cause)) ShowMessageId(platform.ui, *id);
  }
  if (!IsListFault(fault.what)) ShowStepMessage(platform, fault);
}

void ShowFaultAfterRollback(Platform& platform, const Fault& fault) {
  if (IsListFault(fault.what)) ShowStepMessage(platform, fault);
}

void ShowFault(Platform& platform, const Fault& fault) {
  ShowFaultBeforeRollback(platform, fault);
  ShowFaultAfterRollback(platform, fault);
}
