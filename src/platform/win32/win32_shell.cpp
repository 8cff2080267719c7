// The shell's special folders, shell links (COM, initialised around each single
// link) and the folder-browse dialog, which may move the current directory and
// so is fenced by saving and restoring it.
#include "platform/win32/win32_shell.h"

#include <objbase.h>
#include <shlobj.h>

#include "platform/win32/win32_handles.h"

namespace {

// An item identifier list from the shell, freed with the shell's allocator.
class ItemIdList {
 public:
  ItemIdList() = default;
  explicit ItemIdList(LPITEMIDLIST list) : list_(list) {}
  ~ItemIdList() {
    if (list_ == nullptr) return;
    ComPtr<IMalloc> allocator;
    if (SUCCEEDED(::SHGetMalloc(allocator.put()))) allocator->Free(list_);
  }
  ItemIdList(const ItemIdList&) = delete;
  ItemIdList& operator=(const ItemIdList&) = delete;

  LPITEMIDLIST get() const { return list_; }
  LPITEMIDLIST* put() { return &list_; }

 private:
  LPITEMIDLIST list_ = nullptr;
};

// The file-system path of an item list; empty when it has none.
std::string PathOf(const ItemIdList& list) {
  char path[MAX_PATH] = {};
  if (list.get() == nullptr || !::SHGetPathFromIDListA(list.get(), path)) return {};
  return path;
}

// CoInitialize for one shell link; a positive result (already initialised on
// this thread) counts as success and is balanced too.
class ComInitialization {
 public:
  ComInitialization() : result_(::CoInitialize(nullptr)) {}
  ~ComInitialization() {
    if (SUCCEEDED(result_)) ::CoUninitialize();
  }
  ComInitialization(const ComInitialization&) = delete;
  ComInitialization& operator=(const ComInitialization&) = delete;
  bool Succeeded() const { return SUCCEEDED(result_); }

 private:
  HRESULT result_;
};

// Puts the current directory back when the browse dialog has moved it.
class CurrentDirectoryKeeper {
 public:
  CurrentDirectoryKeeper() { saved_ = ::GetCurrentDirectoryA(MAX_PATH, directory_) != 0; }
  ~CurrentDirectoryKeeper() {
    if (saved_) ::SetCurrentDirectoryA(directory_);
  }
  CurrentDirectoryKeeper(const CurrentDirectoryKeeper&) = delete;
  CurrentDirectoryKeeper& operator=(const CurrentDirectoryKeeper&) = delete;

 private:
  char directory_[MAX_PATH] = {};
  bool saved_ = false;
};

// Preselects the proposal once the dialog is up; the data is its path text.
int CALLBACK PreselectFolder(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) ::SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

}  // namespace

std::string Win32Shell::SpecialFolderPath(int csidl) {
  ItemIdList list;
  if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, list.put()))) return {};
  return PathOf(list);
}

ShortcutResult Win32Shell::CreateShortcut(const std::string& linkPath, const std::string& workingFolder,
                                          const std::string& targetPath) {
  ShortcutResult result;
  const ComInitialization com;
  if (!com.Succeeded()) return result;

  // Declared in this order so that the link is released before the persist-file
  // interface, and both before COM is uninitialised.
  ComPtr<IPersistFile> persistFile;
  ComPtr<IShellLinkA> link;
  // The identifiers through __uuidof, constants in this object: the import
  // library that exports them as data brings 40 KB of other identifiers along.
  if (FAILED(::CoCreateInstance(__uuidof(ShellLink), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IShellLinkA),
                                link.put_void()))) {
    return result;
  }
  if (FAILED(link->QueryInterface(__uuidof(IPersistFile), persistFile.put_void()))) return result;
  if (FAILED(link->SetPath(targetPath.c_str()))) return result;
  result.workingFolderFailed = FAILED(link->SetWorkingDirectory(workingFolder.c_str()));

  wchar_t widePath[MAX_PATH] = {};
  if (::MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH) == 0) return result;
  result.saved = SUCCEEDED(persistFile->Save(widePath, TRUE));
  return result;
}

std::optional<std::string> Win32Shell::BrowseForFolder(const std::string& instruction, const std::string& initialDir) {
  BROWSEINFOA browse{};
  browse.hwndOwner = nullptr;
  browse.pidlRoot = nullptr;
  browse.pszDisplayName = nullptr;
  browse.lpszTitle = instruction.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = PreselectFolder;
  browse.lParam = reinterpret_cast<LPARAM>(initialDir.c_str());

  ItemIdList chosen;
  {
    const CurrentDirectoryKeeper keeper;
    *chosen.put() = ::SHBrowseForFolderA(&browse);
  }
  if (chosen.get() == nullptr) return std::nullopt;
  // A choice without a file-system path is no folder to install into: it counts
  // as a cancel rather than as an empty folder.
  std::string path = PathOf(chosen);
  if (path.empty()) return std::nullopt;
  return path;
}
