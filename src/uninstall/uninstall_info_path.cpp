// Completing the list-file path: a folder gets the form's default file name;
// in the add-files form, a file that is not an ADDFILES list is no list at all.
#include "uninstall/uninstall_info_path.h"

#include "common/path_text.h"

namespace {
void AppendFileName(const CodePage& page, std::string& folder, const char* fileName) {
  EnsureTrailingSeparator(page, folder);
  folder += fileName;
}
}  // namespace

int CompleteUninstallInfoPath(const CodePage& page, int useAddFilesList, std::string& path) {
  const PathParts parts = SplitPath(page, path);
  if (useAddFilesList != 0) {
    if (path.empty()) return 1;
    if (parts.baseName.empty()) {
      AppendFileName(page, path, kAddFilesFileName);
    } else if (!EqualsIgnoreCase(page, parts.baseName, "ADDFILES")) {
      path.clear();
    }
    return 1;
  }
  if (parts.baseName.empty()) AppendFileName(page, path, kUninstallInfoFileName);
  return 1;
}
