// Extraction: every entry's name checked and converted before anything is
// written; content written through a temporary file per entry.
#include "tools/pack/extract_command.h"

#include <system_error>
#include <vector>

#include "tools/pack/data_area_reader.h"
#include "tools/pack/display_text.h"
#include "tools/pack/install_name.h"
#include "tools/pack/installer_file.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/package_damage.h"
#include "tools/pack/replacing_output_file.h"

namespace fs = std::filesystem;

namespace {
// Makes each folder below root in turn, refusing to pass through a symbolic
// link, which could lead outside root.
void MakeFoldersBelow(const fs::path& root, const std::vector<std::string>& components) {
  fs::path folder = root;
  // Every component but the last is a folder; the last names the file, which BeginEntry creates.
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    folder /= components[i];
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder is caught here rather than
    // passed through as a folder.
    const fs::file_status status = fs::symlink_status(folder, error);
    if (fs::is_symlink(status)) throw PackError(folder.string() + ": refusing to write through a symbolic link");
    if (fs::is_directory(status)) continue;
    if (fs::exists(status)) throw PackError(folder.string() + ": exists and is not a folder");
    // create_directory returning false with no error means the folder already exists, which is
    // accepted; only a real error throws.
    if (!fs::create_directory(folder, error) && error)
      throw PackError(folder.string() + ": cannot create the folder: " + error.message());
  }
}

// The sink that ReadDataArea feeds: names_ was built from the same entry table in the same order,
// so each entry index selects its own converted name.
class FolderWriter final : public EntryContentSink {
 public:
  FolderWriter(fs::path root, std::vector<std::vector<std::string>> names)
      : root_(std::move(root)), names_(std::move(names)) {}

  void BeginEntry(std::size_t index, const FileEntry&) override {
    const std::vector<std::string>& components = names_[index];
    MakeFoldersBelow(root_, components);
    fs::path target = root_;
    for (const std::string& component : components) target /= component;
    std::error_code error;
    // A folder standing where the file should go is refused; a file of that name is handed to
    // ReplacingOutputFile.
    if (fs::is_directory(fs::symlink_status(target, error)))
      throw PackError(target.string() + ": a folder of that name is in the way");
    // Synced once for all files at the end, not one by one.
    file_.emplace(target, ReplacingOutputFile::Durability::Deferred);
  }

  // file_ is engaged only between BeginEntry and EndEntry, which is when the walk delivers
  // content.
  void Content(const uint8_t* data, std::size_t size) override { file_->Write(data, size); }

  void EndEntry() override {
    // Written counts only committed files; an entry whose chunk fails never reaches this, so its
    // file is never committed.
    file_->Commit();
    file_.reset();
    ++written_;
  }

  std::size_t Written() const { return written_; }

 private:
  fs::path root_;
  std::vector<std::vector<std::string>> names_;
  std::optional<ReplacingOutputFile> file_;
  std::size_t written_ = 0;
};

// Every name is converted before any folder or file is made, so one bad name stops the extraction
// with nothing written.
std::vector<std::vector<std::string>> DiskNames(const InstallerFile& installer) {
  std::vector<std::vector<std::string>> names;
  for (const FileEntry& entry : installer.Package().entries) {
    DiskName name = DiskNameFromPackageName(entry.name, installer.CodePageNumber());
    if (!name.problem.empty())
      throw PackError(installer.Path() + ": the name \"" + ToDisplayText(entry.name, installer.CodePageNumber()) +
                      "\" " + name.problem);
    names.push_back(std::move(name.components));
  }
  return names;
}
}  // namespace

void RunExtract(const ExtractOptions& options, std::ostream& out, ProgressReporter& progress) {
  auto installer = InstallerFile::Open(options.path, options.codePage);
  auto names = DiskNames(*installer);
  std::error_code error;
  // The error from create_directories is kept only for the message; whether a folder is there
  // afterwards decides.
  fs::create_directories(options.outputFolder, error);
  if (!fs::is_directory(options.outputFolder))
    throw PackError(options.outputFolder.string() + ": cannot create the folder" +
                    (error ? ": " + error.message() : std::string()));
  FolderWriter writer(options.outputFolder, std::move(names));
  // The progress total is the stored size, the unit in which the walk advances.
  progress.Start("extract", StoredDataSize(*installer));
  DataAreaSummary summary;
  const auto damage = ReadDataArea(*installer, &writer, progress, summary);
  // Progress is finished before a damage throws, so its display is closed either way.
  progress.Finish();
  if (damage) throw PackError(options.path + ": damaged at " + HexOffset(damage->offset) + ": " + damage->description);
  // One sync for the whole folder after every entry was written, to go with the deferred
  // durability of each file; it runs only when nothing was damaged.
  SyncFileSystemOf(options.outputFolder);
  out << options.path << ": " << writer.Written() << " files written to " << options.outputFolder.string() << "\n";
}
