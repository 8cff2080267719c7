// Construction, closing and destruction of the installation state.
#include "engine/installer_engine.h"

namespace {
std::string OwnPath(const std::string& modulePath, const std::string& commandLine) {
  std::string path = modulePath;
  if (path.empty()) {
    path = commandLine;
    if (!path.empty() && path[0] == '"') path.erase(0, 1);
  }
  // With the command-line fallback this drops the closing quote and switches.
  const std::size_t cut = path.find_first_of("\"*/");
  if (cut != std::string::npos) path.resize(cut);
  if (path.size() > 259) path.resize(259);
  return path;
}

// Closes a file, ignoring errors, as an abort does.
void Abort(std::unique_ptr<File>& file) {
  if (file) (void)file->Close();
  file.reset();
}
}  // namespace

InstallerEngine::InstallerEngine(Platform& platform_, const std::string& modulePath, const std::string& commandLine)
    : platform(platform_), exePath(OwnPath(modulePath, commandLine)), journal(platform_.files, platform_.codePage) {}

InstallerEngine::~InstallerEngine() { CloseInstallation(); }

void InstallerEngine::AbortOutputFile() {
  Abort(outputFile);
  outputPath.clear();
}

void InstallerEngine::CloseInstallation() {
  Abort(packageFile);
  AbortOutputFile();
  entries.clear();
  entries.shrink_to_fit();
  entryCount = 0;
}
