// The data area read back by the installer's own chunk path: from dataStart,
// chunk after chunk in table order, packed chunks through its decoder. Every
// size is checked on the way; the first damage ends the walk and is reported
// with its file offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "package/records.h"
#include "tools/pack/installer_file.h"
#include "tools/pack/progress_reporter.h"

// Receives each entry's content, in table order.
class EntryContentSink {
 public:
  virtual ~EntryContentSink() = default;
  virtual void BeginEntry(std::size_t index, const FileEntry& entry) = 0;
  virtual void Content(const uint8_t* data, std::size_t size) = 0;
  virtual void EndEntry() = 0;
};

struct DataDamage {
  uint64_t offset = 0;      // file offset of the damaged chunk (or entry's data)
  std::string description;  // UTF-8, one line
};

struct DataAreaSummary {
  uint64_t chunkCount = 0;
  uint64_t unpackedBytes = 0;
  uint64_t storedBytes = 0;
};

// Total stored bytes of the data area, for progress.
uint64_t StoredDataSize(const InstallerFile& installer);

// Reads and decodes everything; sink may be null. Returns the first damage, or
// nothing with summary filled when all of the data is sound.
std::optional<DataDamage> ReadDataArea(InstallerFile& installer, EntryContentSink* sink, ProgressReporter& progress,
                                       DataAreaSummary& summary);
