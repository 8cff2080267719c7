// The reader on real files, and the choice of code page.
#include "tools/pack/installer_file.h"

#include <cerrno>
#include <cstring>

#include "tools/common/native_file.h"
#include "tools/pack/display_text.h"
#include "tools/pack/header_fields.h"
#include "tools/pack/message_texts.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/package_damage.h"

// Loads through the native read-only file system with the code page chosen in Open; the returned
// fault is empty when the reader accepts the package.
StepFault InstallerFile::Read() {
  NativeReadOnlyFileSystem files;
  return LoadPackage(files, CodePage::ForNumber(codePage_), path_, package_);
}

void InstallerFile::Refuse(const Fault& fault) const {
  std::string line = path_ + ": " + RefusalLine(fault, codePage_);
  const std::string where = DescribeRefusal(fault, package_, codePage_);
  if (!where.empty()) line += " " + where;
  throw PackError(line);
}

bool InstallerFile::TextsDecodeCleanly() const {
  // A copy, because HeaderTextFields works on a modifiable header (the manifest reader writes
  // through its fields) and this method is const.
  PackageHeader header = package_.header;
  for (const HeaderTextField& field : HeaderTextFields(header)) {
    if (!DecodesCleanly(HeaderFieldText(field), codePage_)) return false;
  }
  for (const ActionPair& action : header.actions) {
    if (!DecodesCleanly(action.keyword, codePage_) || !DecodesCleanly(action.argument, codePage_)) return false;
  }
  for (const FileEntry& entry : package_.entries) {
    if (!DecodesCleanly(entry.name, codePage_) || !DecodesCleanly(entry.shortcutName, codePage_)) return false;
  }
  return true;
}

std::unique_ptr<InstallerFile> InstallerFile::Open(const std::string& path, std::optional<unsigned> codePage) {
  // A file that cannot be opened at all gets the system's reason, which the
  // installer's own message cannot give.
  if (!NativeFile::OpenForReading(path)) throw PackError(path + ": " + std::strerror(errno));
  std::unique_ptr<InstallerFile> first(new InstallerFile(path, codePage.value_or(932)));
  const StepFault firstFault = first->Read();
  // A code page given by the caller is kept either way and its fault refused; with none given, 932
  // is kept only when it reads without fault and every text decodes.
  if (codePage || (!firstFault && first->TextsDecodeCleanly())) {
    if (firstFault) first->Refuse(*firstFault);
    return first;
  }
  std::unique_ptr<InstallerFile> second(new InstallerFile(path, 950));
  // 950 is used when it reads without fault and either 932 failed or 950's texts decode. Example:
  // 932 reads but garbles a title while 950 decodes it, so 950 is used. If neither decodes
  // cleanly, 932's reading is kept; if both fail, 932's fault is reported.
  if (!second->Read() && (firstFault || second->TextsDecodeCleanly())) return second;
  if (!firstFault) return first;
  first->Refuse(*firstFault);
}
