// Reading records from list text and composing the rewritten list. Every scan
// goes character by character: a trail byte is never taken for a line end, a
// separator or the start of a keyword.
#include "uninstall/uninstall_list_text.h"

#include "common/path_text.h"

namespace {
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr std::string_view kFolderWord = "ADDDIR";  // the keyword without its blank

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kWhiteSpace);
  return std::string(text.substr(first, last - first + 1));
}

// Position of the first occurrence of word that starts at a character
// boundary, or npos.
std::size_t FindWord(const CodePage& page, std::string_view text, std::string_view word) {
  std::size_t found = std::string_view::npos;
  ForEachChar(page, text, [&](std::size_t pos, std::size_t) {
    if (found == std::string_view::npos && text.substr(pos, word.size()) == word) found = pos;
  });
  return found;
}

// Calls take(line) for every line of text; lines end at CR or LF.
template <typename Take>
void ForEachLine(const CodePage& page, std::string_view text, Take take) {
  std::size_t start = 0;
  ForEachChar(page, text, [&](std::size_t pos, std::size_t length) {
    if (length == 1 && IsLineEnd(text[pos])) {
      take(text.substr(start, pos - start));
      start = pos + 1;
    }
  });
  take(text.substr(start));
}
}  // namespace

std::vector<std::string> ReadListRecords(const CodePage& page, std::string_view bytes) {
  std::vector<std::string> records;
  ForEachLine(page, bytes, [&](std::string_view line) {
    if (line.empty()) return;
    const std::size_t keyword = FindWord(page, line, kFolderKeyword);
    if (keyword == std::string_view::npos) {
      records.emplace_back(line);
      return;
    }
    std::string blanked(line);
    blanked.replace(keyword, kFolderWord.size(), kFolderWord.size(), ' ');
    records.push_back(Trimmed(blanked));
  });
  return records;
}

std::vector<std::string> ReadTakenOverRecords(const CodePage& page, std::string_view bytes) {
  const std::size_t zero = bytes.find('\0');
  if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
  std::vector<std::string> records;
  ForEachLine(page, bytes, [&](std::string_view line) {
    std::string kept;
    std::size_t skipUntil = 0;
    ForEachChar(page, line, [&](std::size_t pos, std::size_t length) {
      if (pos < skipUntil) return;
      if (line.substr(pos, kFolderWord.size()) == kFolderWord) {
        skipUntil = pos + kFolderWord.size();
        return;
      }
      kept.append(line.substr(pos, length));
    });
    std::string record = Trimmed(kept);
    if (!record.empty()) records.push_back(std::move(record));
  });
  return records;
}

std::optional<std::string> ParentRecord(const CodePage& page, std::string_view record, const std::string& installDir,
                                        bool addFilesList) {
  std::string folder = installDir;
  EnsureTrailingSeparator(page, folder);
  const std::string base = addFilesList ? folder : std::string(kFolderKeyword) + folder;
  // Only records inside the install folder have ancestors to write; a record
  // taken over from elsewhere is written alone.
  if (record.substr(0, base.size()) != base) return std::nullopt;
  const std::string_view rest = record.substr(base.size());
  if (rest.empty()) return std::nullopt;
  // The last separator before the record's own final character.
  std::size_t separator = std::string_view::npos;
  std::size_t lastStart = 0;
  ForEachChar(page, rest, [&](std::size_t pos, std::size_t) { lastStart = pos; });
  ForEachChar(page, rest.substr(0, lastStart), [&](std::size_t pos, std::size_t length) {
    if (length == 1 && IsSeparator(rest[pos])) separator = pos;
  });
  if (separator == std::string_view::npos) return std::nullopt;
  return folder + std::string(rest.substr(0, separator + 1));
}

std::string ComposeListFile(const CodePage& page, const InstalledItems& items, const std::string& installDir,
                            bool addFilesList) {
  std::string text;
  for (const InstalledItem& item : items.Items())
    if (!EndsWithSeparator(page, item.path)) text.append(item.path).append("\r\n");
  for (const InstalledItem& item : items.Items()) {
    if (!EndsWithSeparator(page, item.path)) continue;
    std::string record = item.path;
    for (;;) {
      if (!addFilesList && FindWord(page, record, kFolderKeyword) == std::string::npos)
        record.insert(0, kFolderKeyword);
      text.append(record).append("\r\n");
      std::optional<std::string> parent = ParentRecord(page, record, installDir, addFilesList);
      if (!parent) break;
      record = std::move(*parent);
    }
  }
  return text;
}
