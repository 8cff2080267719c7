// An in-memory registry for unit tests: keys and values in insertion order,
// names compared without regard to case, loadable from REGEDIT4 text, with keys
// that refuse some access modes or fail their enumeration, and a log of opens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "platform/registry.h"

class FakeRegistry : public Registry {
 public:
  // Names are split and compared under this code page, so a trail byte 0x5C in
  // a Japanese key name is not a separator.
  explicit FakeRegistry(CodePage page = CodePage::ForNumber(932));
  ~FakeRegistry() override;

  // RegOpenKeyExA: splits path at backslashes (a slash belongs to the name),
  // tolerates one trailing backslash, fails for an unknown root, a missing key
  // or a key that refuses the access.
  std::unique_ptr<RegistryKey> Open(uint32_t root, const std::string& path, uint32_t access) override;

  // Creates the key and every missing parent.
  void AddKey(uint32_t root, const std::string& path);
  // Sets a value (replacing one of the same name in its place); data are the
  // raw bytes as stored.
  void SetValue(uint32_t root, const std::string& path, const std::string& name, uint32_t type, std::string data);
  // A string value with its terminating NUL.
  void SetString(uint32_t root, const std::string& path, const std::string& name, const std::string& text,
                 uint32_t type = reg::kSz);
  void SetDword(uint32_t root, const std::string& path, const std::string& name, uint32_t value);
  // Opening this key with access outside allowedAccess fails with
  // ERROR_ACCESS_DENIED (for example allow reg::kRead but not reg::kAllAccess).
  void RestrictAccess(uint32_t root, const std::string& path, uint32_t allowedAccess);
  // Every enumeration of the key's subkeys and values fails with error, as on
  // a key deleted while it is open.
  void FailEnumeration(uint32_t root, const std::string& path, uint32_t error);

  // Loads REGEDIT4 text: [key] lines, "name"= or @= with "string" (\\ and \"
  // escapes), dword:, hex:, hex(N): (backslash-continued lines), ; comments.
  // With storeCodePage (932, 950), key names, value names and strings written
  // in UTF-8 are stored in that code page; hex data are stored as given.
  // Malformed text throws std::invalid_argument naming the line.
  void Load(std::string_view regText, unsigned storeCodePage = 0);

  struct OpenRecord {
    uint32_t root;
    std::string path;  // from the root, as asked for
    uint32_t access;
    bool opened;
  };
  const std::vector<OpenRecord>& Opens() const { return opens_; }
  void ClearOpens() { opens_.clear(); }

  struct Node;

 private:
  friend class FakeRegistryKey;
  Node* RootNode(uint32_t root);
  Node* Find(Node* from, std::string_view path, bool create);
  Node* MustFind(uint32_t root, const std::string& path, bool create);
  std::unique_ptr<RegistryKey> OpenBelow(Node* base, uint32_t root, const std::string& basePath,
                                         const std::string& path, uint32_t access);

  CodePage page_;
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<OpenRecord> opens_;
};
