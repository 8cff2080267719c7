// The state of one installation, from start-up to exit: the package file and
// the file being written, the header and file table, the install folder and
// list-file path, and what the run recorded. Every step receives the engine and
// reads or fills its fields directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/install_journal.h"
#include "engine/installed_items.h"
#include "package/records.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/progress_sink.h"

class InstallerEngine {
 public:
  // exePath comes from the module path; when that is empty, from the command
  // line (skipping a leading double quote). Either way it is cut at the first
  // double quote, asterisk or slash.
  InstallerEngine(Platform& platform, const std::string& modulePath, const std::string& commandLine);
  ~InstallerEngine();
  InstallerEngine(const InstallerEngine&) = delete;
  InstallerEngine& operator=(const InstallerEngine&) = delete;

  // Closes both files and frees the file table; harmless when called twice.
  void CloseInstallation();
  // Closes the output file, ignoring errors, and forgets its path.
  void AbortOutputFile();

  Platform& platform;

  std::string exePath;
  std::string installDir;
  std::unique_ptr<File> packageFile;
  std::unique_ptr<File> outputFile;
  std::string outputPath;  // path under which outputFile is open
  std::string uninstallInfoPath;
  PackageHeader header;
  uint32_t entryCount = 0;
  std::vector<FileEntry> entries;
  uint32_t dataStart = 0;
  ProgressSink* progressDialog = nullptr;
  InstalledItems installedItems;
  int useAddFilesList = 0;
  uint32_t progressTotal = 0;
  uint32_t progressDone = 0;
  std::vector<std::string> targetExeList;

  // What the install run changed on disk, so that a failure puts it all back.
  InstallJournal journal;

  // Folders (as the run spelt them, ending with a separator) that the run
  // found or made: a game's thousands of files share a few hundred folders,
  // and asking the system again for each level of each path costs more than
  // writing a small file.
  std::unordered_set<std::string> knownFolders;

  // A packed chunk that decodes to fewer bytes takes less time to decode than
  // handing it to the worker thread and back (two thread switches, each through
  // the Wine server under Wine), so the run decodes it itself. A game's many
  // small files are made of such chunks.
  uint32_t decodeOnWorkerFrom = 32 * 1024;

  // The pause after every entry of the install run: the package's setting.
  uint32_t entryPauseMilliseconds = format::kDefaultEntryPauseMs;
};
