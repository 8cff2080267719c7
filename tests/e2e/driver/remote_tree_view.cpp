// Cross-process tree-view navigation for the driver's "tree" step.
#include "remote_tree_view.h"

#include <commctrl.h>

#include "ansi_text.h"

namespace {

// Bounds each message, so a hung tree view fails the step instead of blocking the driver.
constexpr UINT kMessageTimeoutMs = 5000;
// The most characters read per item text. The remote buffer holds one more wide character for a
// terminator.
constexpr int kTextChars = 520;

// Memory in the other process, released when it goes out of scope.
class RemoteBuffer {
 public:
  // A failed VirtualAllocEx leaves address_ null, and callers check for that through get().
  // Copying is deleted, so exactly one object frees the block.
  RemoteBuffer(HANDLE process, SIZE_T size)
      : process_(process), address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  ~RemoteBuffer() {
    if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  }
  // The address is valid only inside the other process. Here it is just passed in messages or used
  // as the base for Read and Write.
  char* get() const { return static_cast<char*>(address_); }
  bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
    return WriteProcessMemory(process_, get() + offset, data, size, nullptr) != FALSE;
  }
  bool Read(SIZE_T offset, void* data, SIZE_T size) const {
    return ReadProcessMemory(process_, get() + offset, data, size, nullptr) != FALSE;
  }

 private:
  HANDLE process_;
  void* address_;
};

// A failed or timed-out send returns 0, which callers read as a null item or a failed request.
LRESULT Send(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(tree, message, wParam, lParam, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &result)) return 0;
  return LRESULT(result);
}

// A length of -1 makes the count include the terminating null, so a count of 1 means an empty
// text. The string is cut back by one so the null is not kept.
std::string WideToUtf8(const wchar_t* text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string utf8(size_t(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  utf8.resize(size_t(length - 1));
  return utf8;
}

// Buffer layout: a TVITEMW at offset 0, with the text area right after it. pszText holds the
// remote address of that area, so the tree view writes the text into the other process. The area
// is zeroed first and only kTextChars characters are read back, so the last local element stays
// null and the text is always terminated.
std::string ItemText(const RemoteBuffer& buffer, HWND tree, HTREEITEM item) {
  TVITEMW request = {};
  request.mask = TVIF_TEXT;
  request.hItem = item;
  request.pszText = reinterpret_cast<wchar_t*>(buffer.get() + sizeof(TVITEMW));
  request.cchTextMax = kTextChars;
  wchar_t text[kTextChars + 1] = {};
  if (!buffer.Write(0, &request, sizeof request) || !buffer.Write(sizeof(TVITEMW), text, sizeof text)) return {};
  if (!Send(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(buffer.get()))) return {};
  if (!buffer.Read(sizeof(TVITEMW), text, sizeof(wchar_t) * kTextChars)) return {};
  return WideToUtf8(text);
}

// TVM_GETNEXTITEM returns the item handle itself; null means there is no such item.
HTREEITEM Next(HWND tree, UINT relation, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(Send(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// Finds, below item, the path of children matching parts[index...]; "*"
// matches any child (the first whose own children lead on).
HTREEITEM FindBelow(const RemoteBuffer& buffer, HWND tree, HTREEITEM item, const std::vector<std::string>& parts,
                    size_t index, std::string& seen) {
  // Once all parts are used up, item is the match. With parts {"C:", "*", "Game"}, depth 0 takes a
  // child containing "C:", depth 1 any child, and depth 2 one containing "Game".
  if (index == parts.size()) return item;
  // Expanding makes the browser fill in the children it adds lazily.
  Send(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
  const std::string& part = parts[index];
  // When a deeper search fails, the loop moves on to the next sibling, so every branch is tried
  // before giving up.
  for (HTREEITEM child = Next(tree, TVGN_CHILD, item); child; child = Next(tree, TVGN_NEXT, child)) {
    const std::string text = ItemText(buffer, tree, child);
    // A byte-wise substring test on UTF-8 text, so it is case-sensitive. Each text passed over is
    // appended to seen for the failure message.
    if (part != "*" && text.find(part) == std::string::npos) {
      seen += " [";
      seen += text;
      seen += ']';
      continue;
    }
    if (HTREEITEM found = FindBelow(buffer, tree, child, parts, index + 1, seen)) return found;
  }
  return nullptr;
}

}  // namespace

bool SelectTreePath(HANDLE process, HWND tree, const std::vector<std::string>& parts, std::string& why) {
  RemoteBuffer buffer(process, sizeof(TVITEMW) + sizeof(wchar_t) * (kTextChars + 1));
  if (!buffer.get()) {
    why = "no memory could be allocated in the process";
    return false;
  }
  std::string seen;
  // TVGN_ROOT gives the first top-level item, and the search starts below it, so parts[0] is
  // matched against that item's children.
  HTREEITEM item = FindBelow(buffer, tree, Next(tree, TVGN_ROOT, nullptr), parts, 0, seen);
  if (!item) {
    why = "no path of items matches; items passed over:";
    why += seen;
    return false;
  }
  // TVGN_CARET makes the item the current selection. TVM_ENSUREVISIBLE then expands its parents
  // and scrolls it into view.
  Send(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  Send(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  return true;
}
