// The fake registry that the target tests stand on: REGEDIT4 loading and the
// registry semantics the searches rely on.
#include "fakes/fake_registry.h"

#include <gtest/gtest.h>

#include "fakes/test_text.h"
#include "platform/win32_codes.h"

namespace {
// Queries in two steps: first with no buffer to learn the size, then into a buffer of that size. A
// failed first call returns "<missing>" instead of failing the test.
std::string Query(RegistryKey& key, const std::string& name, uint32_t& type) {
  uint32_t size = 0;
  if (key.QueryValue(name, type, nullptr, size) != win32::kErrorSuccess) return "<missing>";
  std::string data(size, '\0');
  EXPECT_EQ(key.QueryValue(name, type, reinterpret_cast<uint8_t*>(data.data()), size), win32::kErrorSuccess);
  return data;
}

TEST(FakeRegistry, LoadsEveryValueForm) {
  FakeRegistry registry;
  // The text covers each value form: escaped quotes and backslashes, hex(2) continued onto a
  // second line by a trailing backslash, dword, raw hex, hex(7) multi-string and an empty string.
  registry.Load(R"(REGEDIT4
; a comment

[HKEY_CURRENT_USER\Software\Maker\Game]
@="default"
"Path"="C:\\Games\\\"Game\""
"Expand"=hex(2):25,57,49,4e,44,49,52,25,\
  00
"Count"=dword:0000002a
"Blob"=hex:de,ad
"List"=hex(7):61,00,62,00,00
"Empty"=""
)");
  // Key path parts and value names ("PATH") are matched without regard to case.
  auto key = registry.Open(reg::kCurrentUser, "software\\MAKER\\game", reg::kRead);
  ASSERT_NE(key, nullptr);
  uint32_t type = 0;
  // String values come back with their terminating NUL, so "default" is 8 bytes and the empty
  // string is 1.
  EXPECT_EQ(Query(*key, "", type), std::string("default\0", 8));
  EXPECT_EQ(Query(*key, "PATH", type), std::string("C:\\Games\\\"Game\"\0", 16));
  EXPECT_EQ(type, reg::kSz);
  EXPECT_EQ(Query(*key, "Expand", type), std::string("%WINDIR%\0", 9));
  EXPECT_EQ(type, reg::kExpandSz);
  // dword:0000002a is stored as four little-endian bytes.
  EXPECT_EQ(Query(*key, "Count", type), std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(type, reg::kDword);
  EXPECT_EQ(Query(*key, "Blob", type), "\xde\xad");
  EXPECT_EQ(type, reg::kBinary);
  EXPECT_EQ(Query(*key, "List", type), std::string("a\0b\0\0", 5));
  EXPECT_EQ(type, reg::kMultiSz);
  EXPECT_EQ(Query(*key, "Empty", type), std::string("\0", 1));
  EXPECT_EQ(Query(*key, "Nope", type), "<missing>");

  // Enumeration follows insertion order; a too small buffer says so.
  std::string name;
  uint32_t size = 0;
  // Index 0 is the default value, so index 1 names "Path".
  EXPECT_EQ(key->EnumValue(1, name, 512, type, nullptr, size), win32::kErrorSuccess);
  EXPECT_EQ(name, "Path");
  // A name limit of 4 cannot hold "Path" plus its NUL, which gives more-data.
  EXPECT_EQ(key->EnumValue(1, name, 4, type, nullptr, size), win32::kErrorMoreData);
  uint8_t small[4];
  size = sizeof small;
  // A 4-byte data buffer is too small for the 16-byte path string. The call gives more-data and
  // sets size to the 16 needed. Index 7 is one past the seven loaded values.
  EXPECT_EQ(key->EnumValue(1, name, 512, type, small, size), win32::kErrorMoreData);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(key->EnumValue(7, name, 512, type, nullptr, size), win32::kErrorNoMoreItems);
}

// The UTF-8 fixture text is converted to code page 932 on load, so keys and values are looked up
// by their Cp932 bytes.
TEST(FakeRegistry, StoresUtf8FixturesInTheCodePage) {
  FakeRegistry registry;
  registry.Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\ソフト\表示]
"名前"="ゲーム"
)",
                932);
  auto key = registry.Open(reg::kLocalMachine, "Software\\" + Cp932("ソフト") + "\\" + Cp932("表示"), reg::kRead);
  ASSERT_NE(key, nullptr);
  uint32_t type = 0;
  EXPECT_EQ(Query(*key, Cp932("名前"), type), Cp932("ゲーム") + '\0');
  // The trail byte 0x5C of ソ does not split the name.
  auto parent = registry.Open(reg::kLocalMachine, "Software", reg::kRead);
  std::string name;
  ASSERT_EQ(parent->EnumKey(0, name, 512), win32::kErrorSuccess);
  EXPECT_EQ(name, Cp932("ソフト"));
}

// After RestrictAccess to read, an all-access open fails both from the root and through the parent
// key. A read open succeeds even with a trailing backslash. A zero root and a leading backslash
// are refused.
TEST(FakeRegistry, RefusesAccessModesAndRecordsOpens) {
  FakeRegistry registry;
  registry.AddKey(reg::kLocalMachine, "Software\\Locked");
  registry.RestrictAccess(reg::kLocalMachine, "Software\\Locked", reg::kRead);
  EXPECT_EQ(registry.Open(reg::kLocalMachine, "Software\\Locked", reg::kAllAccess), nullptr);
  EXPECT_NE(registry.Open(reg::kLocalMachine, "Software\\Locked\\", reg::kRead), nullptr);
  auto software = registry.Open(reg::kLocalMachine, "Software", reg::kRead);
  EXPECT_EQ(software->Open("Locked", reg::kAllAccess), nullptr);
  EXPECT_EQ(registry.Open(0, "Software", reg::kRead), nullptr);
  EXPECT_EQ(registry.Open(reg::kLocalMachine, "\\Software", reg::kRead), nullptr);

  // Every open attempt is logged with its access and result, six here. The open through the parent
  // key (index 3) is logged under its full path.
  ASSERT_EQ(registry.Opens().size(), 6u);
  EXPECT_FALSE(registry.Opens()[0].opened);
  EXPECT_EQ(registry.Opens()[0].access, reg::kAllAccess);
  EXPECT_TRUE(registry.Opens()[1].opened);
  EXPECT_EQ(registry.Opens()[3].path, "Software\\Locked");
  EXPECT_FALSE(registry.Opens()[3].opened);
}

TEST(FakeRegistry, RejectsMalformedText) {
  // Each text breaks one rule: no REGEDIT4 header, a value before any key, an abbreviated root, an
  // unterminated string, a non-hex digit, a short dword, and the key-deletion form.
  const char* bad[] = {
      "[HKEY_CURRENT_USER\\A]\n",
      "REGEDIT4\n\"v\"=\"x\"\n",
      "REGEDIT4\n[HKLM\\A]\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=\"x\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=hex:1g\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n",
      "REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n",
  };
  for (const char* text : bad) {
    FakeRegistry registry;
    EXPECT_THROW(registry.Load(text), std::invalid_argument) << text;
  }
}
}  // namespace
