// The text of the target's uninstall-information list: one path a line,
// folder records ending with a separator ("ADDDIR " in front in the
// uninstall-information form). Reading the records of an existing list and
// composing the new one are pure functions of bytes, so the parser of this
// untrusted text can be tested and fuzzed on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "engine/installed_items.h"

inline constexpr std::string_view kFolderKeyword = "ADDDIR ";  // with its blank

// Records of a list file being rewritten: every CR and LF ends a line, empty
// lines are skipped; a line holding "ADDDIR " loses those six letters and its
// surrounding white space; other lines stay byte for byte.
std::vector<std::string> ReadListRecords(const CodePage& page, std::string_view bytes);

// Records of the install folder's own list as the take-over reads them: the
// text ends at its first zero byte, "ADDDIR" (without blank) is dropped
// wherever it stands, and every line is trimmed of white space.
std::vector<std::string> ReadTakenOverRecords(const CodePage& page, std::string_view bytes);

// The record of the folder that holds the folder record R, inside installDir
// (which ends with a separator); empty when R is installDir itself, lies
// outside it, or has no separator left.
std::optional<std::string> ParentRecord(const CodePage& page, std::string_view record, const std::string& installDir,
                                        bool addFilesList);

// The new list: every file record in order, then every folder record in
// order, each followed by its ancestors inside installDir, deepest first.
// Every line ends with CR LF.
std::string ComposeListFile(const CodePage& page, const InstalledItems& items, const std::string& installDir,
                            bool addFilesList);
