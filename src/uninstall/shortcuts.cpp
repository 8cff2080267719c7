// Shortcut paths on the desktop, the shell-link call, and the per-entry step.
#include "uninstall/shortcuts.h"

#include "common/path_text.h"
#include "engine/file_presence.h"
#include "messages/show_message.h"
#include "platform/win32_codes.h"

namespace {
constexpr int kCsidlDesktop = 0x00;
constexpr int kCsidlCommonDesktopDirectory = 0x19;
}  // namespace

std::string GetDesktopFolder(Platform& platform) {
  const std::optional<OsVersion> version = platform.system.GetVersion();
  const bool windows95Family = version && version->platformId == win32::kPlatformWin32Windows;
  return platform.shell.SpecialFolderPath(windows95Family ? kCsidlDesktop : kCsidlCommonDesktopDirectory);
}

std::string DesktopShortcutPath(Platform& platform, const std::string& shortcutName) {
  const CodePage& page = platform.codePage;
  std::string path = GetDesktopFolder(platform);
  EnsureTrailingSeparator(page, path);
  path += shortcutName;
  path += ".lnk";
  SlashesToBackslashes(page, path);
  return path;
}

int CreateShortcut(Platform& platform, const std::string& linkPath, const std::string& workingFolder,
                   const std::string& targetPath) {
  const ShortcutResult result = platform.shell.CreateShortcut(linkPath, workingFolder, targetPath);
  if (result.workingFolderFailed) ShowMessageId(platform.ui, msg::kShortcutWorkingFolder);
  return result.saved ? 1 : 0;
}

void MakeShortcutForEntry(InstallerEngine& engine, const FileEntry& entry, const std::string& path) {
  if (path.empty()) return;
  if (!(entry.flags & ENTRY_MAKE_SHORTCUT) || entry.shortcutName.empty()) return;
  FileSystem& files = engine.platform.files;
  const std::string linkPath = DesktopShortcutPath(engine.platform, entry.shortcutName);

  // The shell replaces an existing link in place; a copy of it is kept so a
  // failed run can put it back. Unless this run made or kept it already.
  const bool known = engine.journal.Covers(linkPath);
  bool keptCopy = false;
  if (!known) {
    FileStatus status;
    const Presence presence = QueryPresence(files, linkPath, status);
    if (presence == Presence::Unknown) return;  // cannot tell what would be replaced
    if (presence == Presence::Present && !(status.attributes & win32::kAttributeDirectory)) {
      if (engine.journal.KeepAside(linkPath, status, InstallJournal::Keep::Copy) != win32::kErrorSuccess) return;
      keptCopy = true;
    }
  }
  // A new link is in the journal before the shell makes it.
  if (!known && !keptCopy && engine.journal.NoteCreatedFile(linkPath) != win32::kErrorSuccess) return;
  if (CreateShortcut(engine.platform, linkPath, engine.installDir, path) == 1) {
    engine.installedItems.Append(linkPath, ItemOrigin::Shortcut);
  } else if (keptCopy) {
    engine.journal.DropLastCopy();  // the old link is untouched
  }
}
