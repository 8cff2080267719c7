// The in-memory file system for unit tests: a tree of nodes per drive, shared
// with every open file through one state object, so files may outlive the
// file system object without dangling.
#include "fakes/fake_file_system.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>

#include "platform/win32_codes.h"

namespace {
// Resolve rejects any path whose displayed form, with drive, colon and backslash included, reaches
// this length.
constexpr std::size_t kMaxPath = 260;
// Only CreateDirectory checks this limit, on top of the kMaxPath check in Resolve.
constexpr std::size_t kMaxFolderPath = 248;  // CreateDirectoryA leaves room for an 8.3 name

// The rights a handle holds and the sharing it grants to other handles; SharingAllows compares
// them in both directions.
struct Access {
  bool read = false;
  bool write = false;
  bool shareRead = false;
  bool shareWrite = false;
  bool create = false;  // create or truncate
};

// Every mode reads, and only the two Create modes create or truncate. CreateExclusive shares
// nothing. Any value not listed gets no rights at all.
Access AccessOf(OpenMode mode) {
  switch (mode) {
    case OpenMode::ReadShareAll:
      return {true, false, true, true, false};
    case OpenMode::ReadDenyWrite:
      return {true, false, true, false, false};
    case OpenMode::ReadWriteDenyWrite:
      return {true, true, true, false, false};
    case OpenMode::CreateDenyWrite:
      return {true, true, true, false, true};
    case OpenMode::CreateExclusive:
      return {true, true, false, false, true};
  }
  return {};
}

constexpr uint32_t kErrorGenFailure = 31;  // what every call of a dead process gets
[[noreturn]] void SetupError(const std::string& what, const std::string& path);

// ASCII-only folding: bytes outside a-z pass through unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

// The array is indexed by the enumerator's value, so its order must follow FsOp.
const char* FsOpName(FsOp op) {
  static constexpr std::array<const char*, kFsOpCount> names = {
      "open",   "read",           "write",  "seek", "position",   "length",     "truncate",   "close",
      "status", "set-attributes", "delete", "move", "create-dir", "remove-dir", "find-first", "set-current-dir",
      "flush"};
  return names[static_cast<int>(op)];
}

// One open file's entry in its node's handle list. counted is false for handles opened as another
// process; their calls skip counting, fault injection and steps.
struct Handle {
  Access access;
  bool counted = true;
};

// A file or folder. A drive root is a folder node with no parent and an empty name.
struct FakeFileSystem::Node {
  std::string name;  // as created
  bool folder = false;
  // ReportedAttributes adds the directory and normal bits back when reporting.
  uint32_t attributes = 0;  // without the directory and normal bits
  std::string bytes;
  int64_t writeTime = 0;
  Node* parent = nullptr;
  char drive = 'C';
  // Keyed by Fold of the name, so lookups ignore ASCII case while name keeps the spelling it was
  // created with.
  std::map<std::string, std::unique_ptr<Node>> children;  // by folded name
  // Points at the Handle inside each open FakeFile. Release removes that entry on close or
  // destruction.
  std::vector<Handle*> handles;

  // Folders always report the directory bit. A file with no stored bits reports kAttributeNormal
  // alone.
  uint32_t ReportedAttributes() const {
    if (folder) return attributes | win32::kAttributeDirectory;
    return attributes == 0 ? win32::kAttributeNormal : attributes;
  }
  // Searches the whole subtree, so a folder cannot be moved while any file below it is open.
  bool HasOpenHandles() const {
    if (!handles.empty()) return true;
    for (const auto& [key, child] : children)
      if (child->HasOpenHandles()) return true;
    return false;
  }
  // Also true when ancestor is this node itself. MoveFile relies on that to refuse moving a folder
  // into itself.
  bool IsWithin(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent)
      if (n == ancestor) return true;
    return false;
  }
};

// A path resolved against the drives and the current directory.
struct ResolvedPath {
  // Always an upper-case letter after Resolve.
  char drive = 0;
  std::vector<std::string> parts;  // components as typed, "." and ".." applied
};

// Shared by the FakeFileSystem and every FakeFile through shared_ptr, so an open file can keep
// using it after the file system object is destroyed.
struct FakeFileSystem::State {
  explicit State(CodePage p) : page(p) {}

  CodePage page;
  std::map<char, std::unique_ptr<Node>> drives;
  // A drive with no entry here has no size limit.
  std::map<char, uint64_t> capacity;
  // The current directory starts at the root of C.
  ResolvedPath current{'C', {}};
  uint32_t lastError = 0;
  // Counts of the counted calls of each operation. A fault's nth is compared against these.
  std::array<uint32_t, kFsOpCount> counts{};
  // Fails the nth counted call of op with error. When sticky is set, every later call fails as
  // well.
  struct Fault {
    FsOp op;
    uint32_t nth;
    uint32_t error;
    bool sticky;
  };
  std::vector<Fault> faults;
  // A logical clock, raised by one on each creation or write, so write times are ordered without
  // any real time.
  int64_t clock = 0;
  uint64_t steps = 0;
  uint64_t killAt = 0;  // 0: never
  bool dead = false;
  bool logging = false;
  std::vector<std::string> stepLog;

  // A step of the process; false once it is dead. what and about are joined
  // into the log only when a log is kept.
  bool Step(std::string_view what, std::string_view about, const Node* node) {
    if (dead) return false;
    // A refused step does not count: once dead, steps stays where it stopped.
    ++steps;
    // With killAt n, steps 1..n-1 succeed and step n is the first refused. For example, after
    // KillBeforeStep(3), steps 1 and 2 return true, step 3 sets dead and returns false, and so
    // does every later one.
    if (killAt != 0 && steps >= killAt) {
      dead = true;
      return false;
    }
    // Only steps that go ahead are logged.
    if (logging) {
      std::string line(what);
      if (node) line += " " + NodeDisplay(node);
      if (!about.empty()) line += " " + std::string(about);
      stepLog.push_back(std::move(line));
    }
    return true;
  }

  std::string uncounted;  // folded display path of a file left out of counts and faults

  bool IsUncounted(std::string_view path, const Node* node) {
    if (uncounted.empty()) return false;
    if (node) return Fold(NodeDisplay(node)) == uncounted;
    // Resolve can set lastError on a malformed path. It is saved and restored so that this check
    // never changes what the caller reports.
    const uint32_t error = lastError;
    ResolvedPath resolved;
    const bool same = Resolve(path, resolved) && Fold(Display(resolved, false)) == uncounted;
    lastError = error;
    return same;
  }

  // Counts a call; true (with lastError set) when the call must fail, also
  // every call of a dead process. path (or the open file's node) is what the
  // call is about; extra only joins the log.
  bool Injected(FsOp op, std::string_view path = {}, const Node* node = nullptr, std::string_view extra = {}) {
    // A dead process fails each call with kErrorGenFailure before any counting or fault matching.
    // When extra is given, it replaces path in the log line.
    if (!Step(FsOpName(op), extra.empty() ? path : extra, node)) {
      lastError = kErrorGenFailure;
      return true;
    }
    // The uncounted file still takes its step, but it is neither counted nor failed by an injected
    // fault.
    if (IsUncounted(path, node)) return false;
    // Counts start at 1, so an nth of 1 means the first call.
    const uint32_t n = ++counts[static_cast<int>(op)];
    for (const Fault& f : faults) {
      // The first matching fault in the order they were added wins. For example, FailCall(Read, 2,
      // e, true) lets the first read through and fails reads 2, 3 and onward.
      if (f.op == op && (n == f.nth || (f.sticky && n > f.nth))) {
        lastError = f.error;
        return true;
      }
    }
    return false;
  }
  bool Fail(uint32_t error) {
    lastError = error;
    return false;
  }

  std::string Fold(std::string_view name) const {
    std::string folded(name);
    // Only characters of length one are folded, so a trail byte of a double-byte character that
    // falls in a-z is left alone.
    ForEachChar(page, folded, [&](std::size_t pos, std::size_t length) {
      if (length == 1) folded[pos] = Upper(folded[pos]);
    });
    return folded;
  }

  // Splits at single-byte separators (either kind), double-byte aware.
  std::vector<std::string> SplitComponents(std::string_view text) const {
    // parts starts with one empty string. An empty text therefore gives one empty part, and a
    // leading separator gives an empty first part; Resolve skips empty parts. A separator byte
    // inside a double-byte character does not split.
    std::vector<std::string> parts(1);
    ForEachChar(page, text, [&](std::size_t pos, std::size_t length) {
      if (length == 1 && (text[pos] == '\\' || text[pos] == '/'))
        parts.emplace_back();
      else
        parts.back().append(text.substr(pos, length));
    });
    return parts;
  }

  bool StartsWithSeparator(std::string_view text) const { return !text.empty() && (text[0] == '\\' || text[0] == '/'); }

  // Win32 path rules; false with lastError set on a malformed path.
  bool Resolve(std::string_view path, ResolvedPath& out, bool allowWildcards = false) {
    // An empty path fails as not found.
    if (path.empty()) return Fail(win32::kErrorPathNotFound);
    // A path that starts with two separators, in either combination, is refused as a network path.
    if (path.size() >= 2 && StartsWithSeparator(path) && (path[1] == '\\' || path[1] == '/'))
      return Fail(win32::kErrorBadNetPath);
    std::string_view rest = path;
    ResolvedPath result;
    // A drive-relative path such as "D:x" continues the current directory only when D is the
    // current drive; otherwise it starts at that drive's root. With current C:\a, "C:b" resolves
    // to C:\a\b and "D:b" resolves to D:\b.
    if (rest.size() >= 2 && rest[1] == ':' && IsLetter(rest[0])) {
      result.drive = Upper(rest[0]);
      rest.remove_prefix(2);
      if (!StartsWithSeparator(rest) && result.drive == current.drive) result.parts = current.parts;
    } else {
      result.drive = current.drive;
      // Without a drive, a leading separator starts at the root of the current drive; anything
      // else continues the current directory.
      if (!StartsWithSeparator(rest)) result.parts = current.parts;
    }
    for (std::string& part : SplitComponents(rest)) {
      // Windows drops trailing dots and blanks of every component.
      if (part != "." && part != "..")
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
      // Empty parts left by doubled or trailing separators, and parts that were only dots or
      // blanks, are skipped like ".".
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // ".." at the root stays at the root.
        if (!result.parts.empty()) result.parts.pop_back();
        continue;
      }
      if (!ValidName(part, allowWildcards)) return Fail(win32::kErrorInvalidName);
      result.parts.push_back(part);
    }
    // The limit applies to the whole displayed path, including the "X:\" prefix.
    if (Display(result, false).size() >= kMaxPath) return Fail(win32::kErrorFilenameExcedRange);
    out = std::move(result);
    return true;
  }

  // Only single-byte characters are checked. Bytes below 32 and < > : " | are always refused; *
  // and ? are refused unless wildcards are allowed.
  bool ValidName(std::string_view name, bool allowWildcards) const {
    bool valid = true;
    ForEachChar(page, name, [&](std::size_t pos, std::size_t length) {
      if (length != 1) return;
      const unsigned char c = static_cast<unsigned char>(name[pos]);
      if (c < 32 || std::string_view("<>:\"|").find(static_cast<char>(c)) != std::string_view::npos) valid = false;
      if (!allowWildcards && (c == '*' || c == '?')) valid = false;
    });
    return valid;
  }

  // Builds "X:\a\b". A folder that is not a root gets a trailing backslash; a root is "X:\" in
  // both forms.
  static std::string Display(const ResolvedPath& path, bool folder) {
    std::string text{path.drive, ':', '\\'};
    for (std::size_t i = 0; i < path.parts.size(); ++i) {
      if (i) text += '\\';
      text += path.parts[i];
    }
    if (folder && !path.parts.empty()) text += '\\';
    return text;
  }

  Node* Root(char drive) {
    auto it = drives.find(drive);
    return it == drives.end() ? nullptr : it->second.get();
  }

  // The folder that holds the last component, or null (lastError set).
  Node* Parent(const ResolvedPath& path) {
    Node* node = Root(path.drive);
    // The comma expression sets lastError and returns null in one statement.
    if (!node) return lastError = win32::kErrorPathNotFound, nullptr;
    // Walks every component but the last; each one must exist and be a folder.
    for (std::size_t i = 0; i + 1 < path.parts.size(); ++i) {
      auto it = node->children.find(Fold(path.parts[i]));
      if (it == node->children.end() || !it->second->folder) return lastError = win32::kErrorPathNotFound, nullptr;
      node = it->second.get();
    }
    return node;
  }

  // The node the path names, or null with lastError FILE_NOT_FOUND or
  // PATH_NOT_FOUND.
  Node* Find(const ResolvedPath& path) {
    // An empty part list names the drive root itself.
    if (path.parts.empty()) {
      Node* root = Root(path.drive);
      if (!root) lastError = win32::kErrorPathNotFound;
      return root;
    }
    Node* parent = Parent(path);
    if (!parent) return nullptr;
    auto it = parent->children.find(Fold(path.parts.back()));
    if (it == parent->children.end()) return lastError = win32::kErrorFileNotFound, nullptr;
    return it->second.get();
  }

  Node* CurrentFolder() { return Find(current); }

  // Resolve and Find in one: the node at path, or null with lastError set.
  Node* Lookup(std::string_view path) {
    ResolvedPath resolved;
    return Resolve(path, resolved) ? Find(resolved) : nullptr;
  }

  // Rebuilds the path from parent links using each node's stored name, so the result keeps the
  // case the names were created with.
  static std::string NodeDisplay(const Node* node) {
    std::vector<const Node*> chain;
    // The root has no parent, so it is left out of the chain; Display supplies "X:\".
    for (const Node* n = node; n->parent; n = n->parent) chain.push_back(n);
    ResolvedPath path{node->drive, {}};
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path.parts.push_back((*it)->name);
    return Display(path, node->folder);
  }

  // Only file bytes count toward usage; folders and names take no space.
  uint64_t Used(const Node* node) const {
    uint64_t total = node->bytes.size();
    for (const auto& [key, child] : node->children) total += Used(child.get());
    return total;
  }
  uint64_t UsedOnDrive(char drive) const {
    auto it = drives.find(drive);
    return it == drives.end() ? 0 : Used(it->second.get());
  }
  // False (ERROR_DISK_FULL) when growing the drive by growth passes its capacity.
  bool Fits(char drive, uint64_t growth) {
    auto it = capacity.find(drive);
    // A growth of zero, or a drive without a capacity, always fits.
    if (growth == 0 || it == capacity.end()) return true;
    // With capacity 100 and 90 used, a growth of 20 gives 110 and fails with kErrorDiskFull. A
    // growth of 10 reaches exactly 100 and fits.
    if (UsedOnDrive(drive) + growth > it->second) return Fail(win32::kErrorDiskFull);
    return true;
  }

  // Checks both directions: every held handle must share what the new handle wants, and the new
  // handle must share what each held handle has. While a ReadDenyWrite handle is held, another
  // ReadDenyWrite open passes, but ReadWriteDenyWrite fails because it wants write.
  static bool SharingAllows(const Node& node, const Access& wanted) {
    for (const Handle* h : node.handles) {
      const Access& held = h->access;
      if ((wanted.read && !held.shareRead) || (wanted.write && !held.shareWrite) || (held.read && !wanted.shareRead) ||
          (held.write && !wanted.shareWrite))
        return false;
    }
    return true;
  }

  // New files start with the archive attribute and folders with none. A child with the same folded
  // name would be replaced, so every caller here looks the name up first.
  Node* AddChild(Node* parent, const std::string& name, bool folder) {
    auto node = std::make_unique<Node>();
    node->name = name;
    node->folder = folder;
    node->parent = parent;
    node->drive = parent->drive;
    node->attributes = folder ? 0 : win32::kAttributeArchive;
    node->writeTime = ++clock;
    Node* raw = node.get();
    parent->children[Fold(name)] = std::move(node);
    return raw;
  }

  // Needs a node with a parent. Ownership is handed back, and dropping the result frees the whole
  // subtree.
  std::unique_ptr<Node> Detach(Node* node) {
    auto& siblings = node->parent->children;
    auto it = siblings.find(Fold(node->name));
    std::unique_ptr<Node> owned = std::move(it->second);
    siblings.erase(it);
    return owned;
  }

  // Keys entries by displayed path, with folders ending in a backslash and roots as "X:\". Write
  // times are not part of an entry.
  void Snapshot(const Node* node, FsSnapshot& out) const {
    FsEntry entry;
    entry.folder = node->folder;
    entry.bytes = node->bytes;
    entry.attributes = node->ReportedAttributes();
    out[NodeDisplay(node)] = entry;
    for (const auto& [key, child] : node->children) Snapshot(child.get(), out);
  }
};

namespace {
// The constructor registers handle_ in the node's list, which is how sharing checks, delete and
// move see this file as open.
class FakeFile : public File {
 public:
  FakeFile(std::shared_ptr<FakeFileSystem::State> state, FakeFileSystem::Node* node, Access access, bool counted)
      : state_(std::move(state)), node_(node) {
    handle_.access = access;
    handle_.counted = counted;
    node_->handles.push_back(&handle_);
  }
  ~FakeFile() override { Release(); }

  bool Read(void* buffer, uint32_t size, uint32_t& got) override {
    // got is zeroed first, so a failed call reports nothing read.
    got = 0;
    if (!Usable(FsOp::Read)) return false;
    if (!handle_.access.read) return state_->Fail(win32::kErrorAccessDenied);
    const std::string& bytes = node_->bytes;
    // Reading at or past the end succeeds with got 0.
    if (position_ < bytes.size()) {
      // With 10 bytes, position 8 and size 5, got is 2 and the position becomes 10.
      got = static_cast<uint32_t>(std::min<uint64_t>(size, bytes.size() - position_));
      std::copy_n(bytes.data() + position_, got, static_cast<char*>(buffer));
      position_ += got;
    }
    return true;
  }

  bool Write(const void* data, uint32_t size) override {
    if (!Usable(FsOp::Write)) return false;
    if (!handle_.access.write) return state_->Fail(win32::kErrorAccessDenied);
    std::string& bytes = node_->bytes;
    const uint64_t end = position_ + size;
    // Only growth beyond the current end counts against capacity. With 10 bytes at position 8, a
    // 5-byte write ends at 13 and needs 3 bytes; overwriting inside the file always fits.
    if (!state_->Fits(node_->drive, end > bytes.size() ? end - bytes.size() : 0)) return false;
    // A write that starts beyond the end, after a seek there, fills the gap with zero bytes.
    if (end > bytes.size()) bytes.resize(end, '\0');
    std::copy_n(static_cast<const char*>(data), size, bytes.data() + position_);
    position_ = end;
    node_->writeTime = ++state_->clock;
    return true;
  }

  bool Seek(int64_t offset, SeekOrigin origin) override {
    if (!Usable(FsOp::Seek)) return false;
    const int64_t base = origin == SeekOrigin::Begin     ? 0
                         : origin == SeekOrigin::Current ? static_cast<int64_t>(position_)
                                                         : static_cast<int64_t>(node_->bytes.size());
    // Seeking beyond the end is allowed; only a negative result fails.
    if (base + offset < 0) return state_->Fail(win32::kErrorNegativeSeek);
    position_ = static_cast<uint64_t>(base + offset);
    return true;
  }

  bool Position(uint64_t& position) override {
    if (!Usable(FsOp::Position)) return false;
    position = position_;
    return true;
  }

  bool Length(uint64_t& length) override {
    if (!Usable(FsOp::Length)) return false;
    length = node_->bytes.size();
    return true;
  }

  // Sets the length to the current position, so a position beyond the end grows the file with zero
  // bytes.
  bool Truncate() override {
    if (!Usable(FsOp::Truncate)) return false;
    if (!handle_.access.write) return state_->Fail(win32::kErrorAccessDenied);
    std::string& bytes = node_->bytes;
    if (!state_->Fits(node_->drive, position_ > bytes.size() ? position_ - bytes.size() : 0)) return false;
    bytes.resize(position_, '\0');
    node_->writeTime = ++state_->clock;
    return true;
  }

  // The fake has no cache: what was written is on its disk already.
  bool Flush() override { return Usable(FsOp::Flush); }

  bool Close() override {
    // Closing a second time fails with kErrorInvalidHandle.
    if (!open_) return state_->Fail(win32::kErrorInvalidHandle);
    // An uncounted handle never calls Injected, so its close takes no step and cannot be killed or
    // failed.
    const bool failed = handle_.counted && state_->Injected(FsOp::Close, {}, node_);
    Release();  // a failed close still gives the handle back
    return !failed;
  }

 private:
  // Counts the call; false when the handle is closed or the call is to fail.
  bool Usable(FsOp op) {
    if (!open_) return state_->Fail(win32::kErrorInvalidHandle);
    return !(handle_.counted && state_->Injected(op, {}, node_));
  }
  // Can be called more than once: both Close and the destructor call it.
  void Release() {
    if (!open_) return;
    auto& handles = node_->handles;
    handles.erase(std::remove(handles.begin(), handles.end(), &handle_), handles.end());
    open_ = false;
  }

  std::shared_ptr<FakeFileSystem::State> state_;
  FakeFileSystem::Node* node_;
  Handle handle_;
  uint64_t position_ = 0;
  bool open_ = true;
};

// The order of checks is injection, then path, then, for an existing node, folder, read-only,
// hidden or system, and sharing. A missing file is created only by the create modes, and only
// inside an existing folder.
std::unique_ptr<File> OpenNode(const std::shared_ptr<FakeFileSystem::State>& state, const std::string& path,
                               OpenMode mode, bool counted) {
  FakeFileSystem::State& s = *state;
  // An uncounted open takes no step, count or fault.
  if (counted && s.Injected(FsOp::Open, path)) return nullptr;
  ResolvedPath resolved;
  if (!s.Resolve(path, resolved)) return nullptr;
  const Access access = AccessOf(mode);
  FakeFileSystem::Node* node = s.Find(resolved);
  if (node) {
    if (node->folder) return s.Fail(win32::kErrorAccessDenied), nullptr;
    if (access.write && (node->attributes & win32::kAttributeReadOnly))
      return s.Fail(win32::kErrorAccessDenied), nullptr;
    // CREATE_ALWAYS refuses to replace a hidden or system file.
    if (access.create && (node->attributes & (win32::kAttributeHidden | win32::kAttributeSystem)))
      return s.Fail(win32::kErrorAccessDenied), nullptr;
    if (!FakeFileSystem::State::SharingAllows(*node, access)) return s.Fail(win32::kErrorSharingViolation), nullptr;
    // Truncation happens only after every check has passed, so a refused open leaves the bytes as
    // they were.
    if (access.create) {
      node->bytes.clear();
      node->attributes = win32::kAttributeArchive;
      node->writeTime = ++s.clock;
    }
  } else {
    // Only a missing last component may be created. A missing folder on the way, or a missing
    // drive, keeps Find's kErrorPathNotFound.
    if (s.lastError != win32::kErrorFileNotFound || resolved.parts.empty()) return nullptr;
    // Non-create modes fail with Find's kErrorFileNotFound.
    if (!access.create) return nullptr;
    // Parent cannot be null here, because Find already walked to the last component.
    node = s.AddChild(s.Parent(resolved), resolved.parts.back(), false);
  }
  return std::make_unique<FakeFile>(state, node, access, counted);
}
}  // namespace

// Every instance starts with an empty drive C.
FakeFileSystem::FakeFileSystem(CodePage page) : state_(std::make_shared<State>(page)) { AddDrive('C'); }

FakeFileSystem::~FakeFileSystem() = default;

std::unique_ptr<File> FakeFileSystem::Open(const std::string& path, OpenMode mode) {
  return OpenNode(state_, path, mode, true);
}

// Takes no step, count or fault, but sharing checks against the other open handles still apply.
std::unique_ptr<File> FakeFileSystem::OpenAsOtherProcess(const std::string& path, OpenMode mode) {
  return OpenNode(state_, path, mode, false);
}

// Restarts step counting at zero and turns the log on, so nth counts from this call. An nth of 0
// never kills but still logs.
void FakeFileSystem::KillBeforeStep(uint64_t nth) {
  State& s = *state_;
  s.steps = 0;
  s.killAt = nth;
  s.dead = false;
  s.logging = true;
  s.stepLog.clear();
}

// Only one path at a time: a later call replaces the earlier one. The path is stored folded, so
// case does not matter.
void FakeFileSystem::LeaveUncounted(const std::string& path) {
  ResolvedPath resolved;
  if (!state_->Resolve(path, resolved)) SetupError("bad path", path);
  state_->uncounted = state_->Fold(State::Display(resolved, false));
}

void FakeFileSystem::CountEveryFile() { state_->uncounted.clear(); }

bool FakeFileSystem::Killed() const { return state_->dead; }

// The step count and the log are kept.
void FakeFileSystem::Revive() {
  state_->dead = false;
  state_->killAt = 0;
}

uint64_t FakeFileSystem::StepCount() const { return state_->steps; }

const std::vector<std::string>& FakeFileSystem::StepLog() const { return state_->stepLog; }

// Lets code other than file calls take a step, and die at it.
bool FakeFileSystem::TakeStep(const std::string& what) { return state_->Step(what, {}, nullptr); }

bool FakeFileSystem::GetStatus(const std::string& path, FileStatus& status) {
  State& s = *state_;
  // Injection comes before resolving, so a malformed path still counts as a call.
  if (s.Injected(FsOp::Status, path)) return false;
  const Node* node = s.Lookup(path);
  if (!node) return false;
  status.attributes = node->ReportedAttributes();
  status.size = node->bytes.size();
  status.lastWriteTime = node->writeTime;
  return true;
}

bool FakeFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  State& s = *state_;
  if (s.Injected(FsOp::SetAttributes, path)) return false;
  Node* node = s.Lookup(path);
  if (!node) return false;
  node->attributes = attributes & ~(win32::kAttributeDirectory | win32::kAttributeNormal);
  return true;
}

bool FakeFileSystem::DeleteFile(const std::string& path) {
  State& s = *state_;
  if (s.Injected(FsOp::Delete, path)) return false;
  Node* node = s.Lookup(path);
  if (!node) return false;
  // Deleting a folder fails with access denied.
  if (node->folder || (node->attributes & win32::kAttributeReadOnly)) return s.Fail(win32::kErrorAccessDenied);
  // Any open handle blocks a delete, whatever sharing it grants.
  if (!node->handles.empty()) return s.Fail(win32::kErrorSharingViolation);
  s.Detach(node);
  return true;
}

bool FakeFileSystem::MoveFile(const std::string& from, const std::string& to, bool replaceExisting) {
  State& s = *state_;
  // The log shows "from -> to", while counting and the uncounted check use from alone.
  if (s.Injected(FsOp::Move, from, nullptr, from + " -> " + to)) return false;
  ResolvedPath source, target;
  if (!s.Resolve(from, source) || !s.Resolve(to, target)) return false;
  Node* node = s.Find(source);
  if (!node) return false;
  // A drive root cannot be moved.
  if (!node->parent) return s.Fail(win32::kErrorAccessDenied);
  if (node->HasOpenHandles()) return s.Fail(win32::kErrorSharingViolation);
  if (target.parts.empty()) return s.Fail(win32::kErrorAccessDenied);
  Node* targetParent = s.Parent(target);
  if (!targetParent) return false;
  if (node->folder) {
    // Folders cannot change drives. Files can, subject to the target drive's capacity below.
    if (targetParent->drive != node->drive) return s.Fail(win32::kErrorNotSameDevice);
    // IsWithin includes the node itself, so a move whose target parent is the folder itself is
    // refused.
    if (targetParent->IsWithin(node)) return s.Fail(win32::kErrorAccessDenied);
    Node* cwd = s.CurrentFolder();
    // Neither the current folder nor any folder above it may be moved.
    if (cwd && cwd->IsWithin(node)) return s.Fail(win32::kErrorSharingViolation);
  }
  auto existing = targetParent->children.find(s.Fold(target.parts.back()));
  // A move onto the node's own name is not a replacement. Moving C:\a.txt to C:\A.TXT finds the
  // same node, and only its stored name changes.
  const bool replacing = existing != targetParent->children.end() && existing->second.get() != node;
  if (replacing) {
    Node* old = existing->second.get();
    if (!replaceExisting) return s.Fail(win32::kErrorAlreadyExists);
    if (old->folder || node->folder || (old->attributes & win32::kAttributeReadOnly))
      return s.Fail(win32::kErrorAccessDenied);
    if (!old->handles.empty()) return s.Fail(win32::kErrorSharingViolation);
  }
  // Capacity is checked only across drives; within one drive, the total in use stays the same.
  if (targetParent->drive != node->drive && !s.Fits(targetParent->drive, node->bytes.size())) return false;
  if (replacing) targetParent->children.erase(existing);
  std::unique_ptr<Node> moved = s.Detach(node);
  moved->name = target.parts.back();
  moved->parent = targetParent;
  // Only files cross drives, and files have no children, so only this node's drive needs updating.
  moved->drive = targetParent->drive;
  targetParent->children[s.Fold(moved->name)] = std::move(moved);
  return true;
}

bool FakeFileSystem::CreateDirectory(const std::string& path) {
  State& s = *state_;
  if (s.Injected(FsOp::CreateDir, path)) return false;
  ResolvedPath resolved;
  if (!s.Resolve(path, resolved)) return false;
  if (State::Display(resolved, false).size() >= kMaxFolderPath) return s.Fail(win32::kErrorFilenameExcedRange);
  // For "X:\" itself, an existing drive gives access denied and an unknown drive gives path not
  // found.
  if (resolved.parts.empty())
    return s.Fail(s.Root(resolved.drive) ? win32::kErrorAccessDenied : win32::kErrorPathNotFound);
  Node* parent = s.Parent(resolved);
  if (!parent) return false;
  // Fails if a file or folder with that folded name already exists.
  if (parent->children.count(s.Fold(resolved.parts.back()))) return s.Fail(win32::kErrorAlreadyExists);
  s.AddChild(parent, resolved.parts.back(), true);
  return true;
}

bool FakeFileSystem::RemoveDirectory(const std::string& path) {
  State& s = *state_;
  if (s.Injected(FsOp::RemoveDir, path)) return false;
  Node* node = s.Lookup(path);
  if (!node) return false;
  // A file given to RemoveDirectory fails with kErrorDirectory.
  if (!node->folder) return s.Fail(win32::kErrorDirectory);
  if (!node->parent || (node->attributes & win32::kAttributeReadOnly)) return s.Fail(win32::kErrorAccessDenied);
  if (!node->children.empty()) return s.Fail(win32::kErrorDirNotEmpty);
  // Folders above the current one are never empty, so kErrorDirNotEmpty stops those before this
  // check.
  if (node == s.CurrentFolder()) return s.Fail(win32::kErrorSharingViolation);
  s.Detach(node);
  return true;
}

namespace {
// '*' any run of characters, '?' one character; letters compared folded.
bool MatchesPattern(const std::string& name, const std::string& pattern) {
  // Recursive matching: an empty pattern matches only an empty name.
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    // '*' tries every split, from matching nothing to matching the whole rest.
    for (std::size_t skip = 0; skip <= name.size(); ++skip)
      if (MatchesPattern(name.substr(skip), pattern.substr(1))) return true;
    return false;
  }
  if (name.empty()) return false;
  // The caller folds both sides, so bytes are compared exactly here.
  if (pattern[0] != '?' && pattern[0] != name[0]) return false;
  return MatchesPattern(name.substr(1), pattern.substr(1));
}
}  // namespace

// Reports only whether anything matches; no entry is returned.
bool FakeFileSystem::FindFirst(const std::string& pattern) {
  State& s = *state_;
  if (s.Injected(FsOp::FindFirst, pattern)) return false;
  // Split off the last component, double-byte aware.
  std::size_t cut = std::string::npos;
  // A drive prefix is skipped so that "C:" is never cut.
  std::size_t start = (pattern.size() >= 2 && pattern[1] == ':' && IsLetter(pattern[0])) ? 2 : 0;
  ForEachChar(s.page, std::string_view(pattern).substr(start), [&](std::size_t pos, std::size_t length) {
    // cut ends up at the last separator.
    if (length == 1 && (pattern[start + pos] == '\\' || pattern[start + pos] == '/')) cut = start + pos;
  });
  // "C:\dir\*.txt" splits into "C:\dir\" and "*.txt". "C:*.txt" splits into "C:" and "*.txt".
  // "*.txt" gets an empty folder part, which is resolved as ".".
  const std::string folderPart = cut == std::string::npos ? pattern.substr(0, start) : pattern.substr(0, cut + 1);
  const std::string last = cut == std::string::npos ? pattern.substr(start) : pattern.substr(cut + 1);
  // A pattern that ends in a separator names no file.
  if (last.empty()) return s.Fail(win32::kErrorFileNotFound);
  ResolvedPath folderPath;
  if (!s.Resolve(folderPart.empty() ? std::string(".") : folderPart, folderPath)) return false;
  const Node* folder = s.Find(folderPath);
  if (!folder) return s.Fail(win32::kErrorPathNotFound);
  if (!folder->folder) return s.Fail(win32::kErrorDirectory);
  // "." and ".." are found in any existing folder.
  if (last == "." || last == "..") return true;
  if (!s.ValidName(last, true)) return s.Fail(win32::kErrorInvalidName);
  // "*.*" is treated as "*", so it also matches names without a dot.
  const std::string folded = s.Fold(last == "*.*" ? std::string("*") : last);
  for (const auto& [key, child] : folder->children)
    if (MatchesPattern(key, folded)) return true;
  // "*" still finds "." and ".." in an empty folder that is not a root; an empty root matches
  // nothing.
  if (folded == "*" && folder->parent) return true;  // "." and ".." of a non-root folder
  return s.Fail(win32::kErrorFileNotFound);
}

// Returns the name as created. It is empty for a root, a bad path or a missing node.
std::string FakeFileSystem::StoredName(const std::string& path) {
  ResolvedPath resolved;
  if (!state_->Resolve(path, resolved) || resolved.parts.empty()) return {};
  const Node* node = state_->Find(resolved);
  return node ? node->name : std::string();
}

std::string FakeFileSystem::GetCurrentDirectory() {
  // There is no trailing backslash except at a root, which shows as "X:\".
  std::string text = State::Display(state_->current, false);
  return text;
}

bool FakeFileSystem::SetCurrentDirectory(const std::string& path) {
  State& s = *state_;
  if (s.Injected(FsOp::SetCurrentDir, path)) return false;
  ResolvedPath resolved;
  if (!s.Resolve(path, resolved)) return false;
  const Node* node = s.Find(resolved);
  if (!node) return false;
  if (!node->folder) return s.Fail(win32::kErrorDirectory);
  // current keeps the components as typed, not the stored spelling of the names.
  s.current = resolved;
  return true;
}

uint32_t FakeFileSystem::LastError() { return state_->lastError; }

// Adding a drive that already exists keeps its contents.
void FakeFileSystem::AddDrive(char letter) {
  const char drive = Upper(letter);
  if (state_->drives.count(drive)) return;
  auto root = std::make_unique<Node>();
  root->folder = true;
  root->drive = drive;
  state_->drives[drive] = std::move(root);
}

// Usage may already be above a new capacity; from then on, any growth fails.
void FakeFileSystem::SetCapacity(char letter, uint64_t bytes) { state_->capacity[Upper(letter)] = bytes; }

uint64_t FakeFileSystem::UsedBytes(char letter) const { return state_->UsedOnDrive(Upper(letter)); }

namespace {
// Setup errors throw invalid_argument instead of setting lastError.
void SetupError(const std::string& what, const std::string& path) {
  throw std::invalid_argument("fake file system: " + what + ": " + path);
}
}  // namespace

// Creates every missing folder on the way and keeps existing ones, with no step, count or fault.
void FakeFileSystem::PutFolder(const std::string& path) {
  State& s = *state_;
  ResolvedPath resolved;
  if (!s.Resolve(path, resolved)) SetupError("bad path", path);
  Node* node = s.Root(resolved.drive);
  if (!node) SetupError("no such drive", path);
  for (const std::string& part : resolved.parts) {
    auto it = node->children.find(s.Fold(part));
    if (it == node->children.end())
      node = s.AddChild(node, part, true);
    else if (!it->second->folder)
      SetupError("a file is in the way", path);
    else
      node = it->second.get();
  }
}

// Creates missing parent folders. An existing file's bytes and attributes are replaced in place,
// so handles already open to it see the new bytes.
void FakeFileSystem::PutFile(const std::string& path, std::string_view bytes, uint32_t attributes) {
  State& s = *state_;
  ResolvedPath resolved;
  if (!s.Resolve(path, resolved) || resolved.parts.empty()) SetupError("bad path", path);
  ResolvedPath parent = resolved;
  parent.parts.pop_back();
  // The parent is given in folder display form. A root parent gives "X:\", which resolves to no
  // parts.
  PutFolder(State::Display(parent, true));
  // PutFolder has just made sure this folder exists, so Find cannot fail.
  Node* folder = s.Find(parent);
  auto it = folder->children.find(s.Fold(resolved.parts.back()));
  Node* node = nullptr;
  if (it == folder->children.end())
    node = s.AddChild(folder, resolved.parts.back(), false);
  else if (it->second->folder)
    SetupError("a folder is in the way", path);
  else
    node = it->second.get();
  node->bytes.assign(bytes);
  node->attributes = attributes & ~(win32::kAttributeDirectory | win32::kAttributeNormal);
  node->writeTime = ++s.clock;
}

// Inspection helpers take no step, count or fault. Lookup can still overwrite the value LastError
// reports.
std::optional<std::string> FakeFileSystem::ReadFile(const std::string& path) const {
  const Node* node = state_->Lookup(path);
  if (!node || node->folder) return std::nullopt;
  return node->bytes;
}

bool FakeFileSystem::FileExists(const std::string& path) const {
  const Node* node = state_->Lookup(path);
  return node && !node->folder;
}

bool FakeFileSystem::FolderExists(const std::string& path) const {
  const Node* node = state_->Lookup(path);
  return node && node->folder;
}

uint32_t FakeFileSystem::Attributes(const std::string& path) const {
  const Node* node = state_->Lookup(path);
  return node ? node->ReportedAttributes() : 0;
}

FsSnapshot FakeFileSystem::Snapshot() const {
  FsSnapshot snapshot;
  // Covers all drives; the map keeps the entries sorted by path.
  for (const auto& [letter, root] : state_->drives) state_->Snapshot(root.get(), snapshot);
  return snapshot;
}

std::vector<std::string> FakeFileSystem::List(const std::string& folder) const {
  std::vector<std::string> names;
  const Node* node = state_->Lookup(folder);
  if (!node || !node->folder) return names;
  // Full displayed paths, in the order of the folded names.
  for (const auto& [key, child] : node->children) names.push_back(State::NodeDisplay(child.get()));
  return names;
}

// Faults accumulate until ClearFaults. nth is compared with counts that run on from before unless
// ResetCallCounts is called: after three opens, a non-sticky fault for the second open never
// fires.
void FakeFileSystem::FailCall(FsOp op, uint32_t nth, uint32_t error, bool sticky) {
  state_->faults.push_back({op, nth, error, sticky});
}

void FakeFileSystem::ClearFaults() { state_->faults.clear(); }

uint32_t FakeFileSystem::CallCount(FsOp op) const { return state_->counts[static_cast<int>(op)]; }

void FakeFileSystem::ResetCallCounts() { state_->counts.fill(0); }

// An empty result means the snapshots are equal. Changed entries show sizes and attributes, not
// their bytes.
std::string DescribeDifferences(const FsSnapshot& expected, const FsSnapshot& actual) {
  std::ostringstream out;
  for (const auto& [path, entry] : expected) {
    auto it = actual.find(path);
    if (it == actual.end())
      out << "missing: " << path << "\n";
    else if (!(it->second == entry))
      out << "changed: " << path << " (" << entry.bytes.size() << " bytes, attributes 0x" << std::hex
          << entry.attributes << " -> " << std::dec << it->second.bytes.size() << " bytes, attributes 0x" << std::hex
          << it->second.attributes << std::dec << ")\n";
  }
  for (const auto& [path, entry] : actual)
    if (!expected.count(path)) out << "added: " << path << "\n";
  return out.str();
}

void PrintTo(const FsEntry& entry, std::ostream* os) {
  *os << (entry.folder ? "folder" : "file") << " attributes 0x" << std::hex << entry.attributes << std::dec;
  // Folders are printed without bytes; files get their bytes in quotes.
  if (!entry.folder) *os << " \"" << entry.bytes << "\"";
}
