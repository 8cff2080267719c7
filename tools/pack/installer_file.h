// An installer on disk read with the installer's own reader, so that
// `pack list`, `verify` and `extract` accept exactly what the installer
// accepts, and say where the reader found damage.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "package/package_reader.h"

class InstallerFile {
 public:
  // Reads header, actions and file table. codePage: 932 or 950; without one,
  // 932 is tried first and 950 when 932 refuses the package or cannot decode
  // its texts. Throws PackError with the reader's message in UTF-8 and where
  // the damage lies.
  static std::unique_ptr<InstallerFile> Open(const std::string& path, std::optional<unsigned> codePage);

  LoadedPackage& Package() { return package_; }
  const LoadedPackage& Package() const { return package_; }
  unsigned CodePageNumber() const { return codePage_; }
  const std::string& Path() const { return path_; }
  uint64_t Length() const { return package_.length; }
  // True when every text of the header, actions and table decodes in the code page.
  bool TextsDecodeCleanly() const;

 private:
  InstallerFile(const std::string& path, unsigned codePage) : path_(path), codePage_(codePage) {}
  // The reader's fault, if it refused the package.
  StepFault Read();
  // The refusal as pack's one error line.
  [[noreturn]] void Refuse(const Fault& fault) const;

  std::string path_;
  unsigned codePage_;
  LoadedPackage package_;
};
