// Verification: the reader's checks, then one decoding pass over the data.
#include "tools/pack/verify_command.h"

#include "tools/pack/data_area_reader.h"
#include "tools/pack/installer_file.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/package_damage.h"

// The progress total is the stored data size. ReadDataArea fills summary as it decodes and returns
// the first damage, if any.
void RunVerify(const VerifyOptions& options, std::ostream& out, ProgressReporter& progress) {
  auto installer = InstallerFile::Open(options.path, options.codePage);
  progress.Start("verify", StoredDataSize(*installer));
  DataAreaSummary summary;
  const auto damage = ReadDataArea(*installer, nullptr, progress, summary);
  // Progress is finished before any throw, so the progress display ends before the error is
  // reported.
  progress.Finish();
  if (damage) throw PackError(options.path + ": damaged at " + HexOffset(damage->offset) + ": " + damage->description);
  out << options.path << ": sound: " << installer->Package().entries.size() << " files, " << summary.chunkCount
      << " chunks, " << summary.unpackedBytes << " bytes decoded from " << summary.storedBytes << "\n";
}
