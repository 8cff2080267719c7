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

// The step's own box, after the system's text and the chunk's message.
void ShowStepMessage(Platform& platform, const Fault& fault) {
  UserInterface& ui = platform.ui;
  switch (fault.what) {
    case FaultKind::CreateFailed:
      ShowMessage(ui, FormatMessageId(ui, msg::kCreateFailed, fault.subject));
      return;
    case FaultKind::UnpackFailed:
      ShowMessage(ui, FormatMessageId(ui, msg::kUnpackFailed, fault.subject));
      return;
    case FaultKind::ListCreateFailed:
      ShowMessageId(ui, msg::kListCreateFailed);
      return;
    case FaultKind::ListOpenFailed:
      ShowMessageId(ui, msg::kListOpenFailed);
      return;
    case FaultKind::UnsupportedPlatform:
      ShowMessageId(ui, msg::kUnsupportedPlatform);
      return;
    case FaultKind::EditionMissing:
      ShowMessageId(ui, msg::kEditionMissing);
      return;
    case FaultKind::EditionPresent:
      ShowMessageId(ui, msg::kEditionPresent);
      return;
    case FaultKind::TargetNotFound:
      ShowMessage(ui, TargetNotFoundText(ui, fault));
      return;
    case FaultKind::RegistryMissing:
      ShowMessageId(ui, msg::kRegistryMissing);
      return;
    case FaultKind::DiskFull:
      ShowMessageId(ui, msg::kDiskFull);
      return;
    case FaultKind::InterruptedRunNotUndone:
      ShowMessage(ui, FormatMessageId(ui, msg::kInterruptedRunNotUndone, fault.subject));
      return;
    case FaultKind::LaunchFailed:
      ShowMessage(ui, FormatMessageId(ui, msg::kLaunchFailed, fault.subject));
      return;
    default:
      if (IsPackageRefusal(fault.what)) {
        ShowMessage(ui, PackageRefusalText(ui, fault));
        return;
      }
      // A chunk's fault on its own (a chunk step tried by itself).
      if (const auto id = ChunkMessage(fault.what)) ShowMessageId(ui, *id);
      return;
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
