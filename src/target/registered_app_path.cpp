// The registry lookup of a target registered through the system's Uninstall
// and App Paths keys. Only whether the Uninstall searches find anything counts.
#include "target/registered_app_path.h"

#include <vector>

#include "common/path_text.h"

#include "target/registry_search.h"
#include "target/registry_value.h"

namespace {
// Every key below the root that matches one of the target's executables, the
// names taken in list order.
std::vector<std::string> SearchForExecutables(InstallerEngine& engine, const char* rootPath) {
  std::vector<std::string> matches;
  for (const auto& name : engine.targetExeList)
    SearchRegistryTree(engine.platform.registry, engine.platform.codePage, rootPath, name, matches);
  return matches;
}

bool IsRegisteredForUninstall(InstallerEngine& engine, const std::string& displayName) {
  std::vector<std::string> displayNameMatches;
  SearchRegistryTree(engine.platform.registry, engine.platform.codePage, kUninstallRootPath, displayName,
                     displayNameMatches);
  return !displayNameMatches.empty() || !SearchForExecutables(engine, kUninstallRootPath).empty();
}
}  // namespace

void FindRegisteredAppPath(InstallerEngine& engine, std::string& candidateDir, std::string& candidateInfo) {
  const std::string displayName = FieldText(engine.header.uninstallDisplayName);
  if (displayName.empty()) return;
  if (!IsRegisteredForUninstall(engine, displayName)) return;
  engine.useAddFilesList = 1;

  for (const auto& key : SearchForExecutables(engine, kAppPathsRootPath)) {
    RegistryValue path;
    if (!ReadValueAt(engine.platform.registry, engine.platform.codePage, key, "Path", path)) continue;
    if (path.type != reg::kSz) continue;  // an expandable string is not used
    candidateDir = ValueToText(path);
    // "Path" names the folder, usually without a trailing backslash; marked as
    // a folder, the list-file completion puts the add-files list into it
    // instead of taking the folder's last name for a list file and dropping it.
    candidateInfo = candidateDir;
    if (!candidateInfo.empty()) EnsureTrailingSeparator(engine.platform.codePage, candidateInfo);
    return;
  }
}
