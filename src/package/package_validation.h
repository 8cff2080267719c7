// Refusals the reader adds once the file table is in memory: names that would
// write or delete outside their folder, and a data area that the file does not
// hold in full (an interrupted download).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "messages/fault.h"
#include "package/install_name_rules.h"  // StaysInsideFolder, the rule applied here
#include "package/records.h"

// Every file name stays inside the install folder, and every shortcut that will
// be made or deleted (ENTRY_MAKE_SHORTCUT names, "A_SCUT_DEL" arguments) stays
// inside the desktop folder. Empty shortcut names are allowed: nothing is made.
[[nodiscard]] bool HasSafeNames(const CodePage& page, const PackageHeader& header,
                                const std::vector<FileEntry>& entries);
// The first name HasSafeNames refuses: the entry (by index) whose name or
// shortcut leaves its folder, or the deleted shortcut.
[[nodiscard]] StepFault FindUnsafeName(const CodePage& page, const PackageHeader& header,
                                       const std::vector<FileEntry>& entries);

// True when every chunk of every entry, laid out from dataStart, ends within
// fileLength.
[[nodiscard]] bool DataAreaFits(const std::vector<FileEntry>& entries, uint32_t dataStart, uint64_t fileLength);
// The first chunk that ends past fileLength: its entry, index, offset, and
// where its data would end.
[[nodiscard]] StepFault FindDataBeyondEnd(const std::vector<FileEntry>& entries, uint32_t dataStart,
                                          uint64_t fileLength);
