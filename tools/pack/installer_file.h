// An installer on disk opened with the installer's own reader (ReadPackage on
// an engine whose platform reads real files and catches message boxes), so
// that `pack list`, `verify` and `extract` accept exactly what the installer
// accepts. The registry, shell and system are absent: reading needs none.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/installer_engine.h"
#include "platform/platform.h"
#include "tools/common/native_file.h"
#include "tools/pack/capturing_user_interface.h"

class InstallerFile {
 public:
  // Reads header, actions and file table. codePage: 932 or 950; without one,
  // 932 is tried first and 950 when 932 refuses the package or cannot decode
  // its texts. Throws PackError with the reader's message in UTF-8.
  static std::unique_ptr<InstallerFile> Open(const std::string& path, std::optional<unsigned> codePage);

  ~InstallerFile();
  InstallerFile(const InstallerFile&) = delete;
  InstallerFile& operator=(const InstallerFile&) = delete;

  InstallerEngine& Engine() { return *engine_; }
  const InstallerEngine& Engine() const { return *engine_; }
  unsigned CodePageNumber() const { return codePage_; }
  const std::string& Path() const { return path_; }
  uint64_t Length() const { return length_; }

  // True when every text of the header, actions and table decodes in the code page.
  bool TextsDecodeCleanly() const;

 private:
  struct Services;
  InstallerFile(const std::string& path, unsigned codePage);
  // 1 when the reader accepted the package, as ReadPackage returns.
  int Read();

  std::string path_;
  unsigned codePage_;
  uint64_t length_ = 0;
  std::unique_ptr<Services> services_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<InstallerEngine> engine_;
};
