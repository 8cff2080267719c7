// A whole install run on the fakes, described by the input: the entries (names
// that collide, nest and carry a 0x5C trail byte; stored, packed, skipped and
// kept data), what is on disk before, the header actions, and one failing
// file-system operation. Whatever happens, a failed run leaves the target and
// the desktop exactly as before, and a run without a fault writes what the
// package says.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "app/read_package.h"
#include "fakes/fake_platform.h"
#include "fakes/package_builder.h"
#include "fakes/test_text.h"
#include "package/package_reader.h"
#include "platform/win32_codes.h"
#include "tools/pack/stream_encoder.h"
#include "unpack/install_run.h"

namespace {

// Stops with what went wrong, so that a saved input explains itself on replay.
void Require(bool condition, const std::string& what = {}) {
  if (condition) return;
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

std::string Describe(InstallerEngine& engine, FakePlatform& fake) {
  std::string text = "entries:";
  for (const FileEntry& entry : engine.entries)
    text += " [" + entry.name + " size " + std::to_string(entry.size) + " flags " + std::to_string(entry.flags) +
            " chunks " + std::to_string(entry.chunks.size()) + "]";
  text += "\nfiles:";
  for (const auto& [path, entry] : fake.files.Snapshot())
    text += " [" + path + (entry.folder ? "" : " \"" + entry.bytes + "\"") + "]";
  text += "\nboxes:";
  for (const ShownBox& box : fake.ui.Boxes()) text += " [" + box.text + "]";
  return text;
}

// Takes bytes from the front of the input; zeros once it is used up.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : pos_(data), end_(data + size) {}
  uint8_t Byte() { return pos_ == end_ ? 0 : *pos_++; }
  std::string Bytes(size_t n) {
    if (n > size_t(end_ - pos_)) n = size_t(end_ - pos_);
    std::string text(reinterpret_cast<const char*>(pos_), n);
    pos_ += n;
    return text;
  }

 private:
  const uint8_t* pos_;
  const uint8_t* end_;
};

const std::string kNames[] = {"a.txt", "A.TXT", "Data\\b.bin", "Data\\Sub\\c.bin", "Save.dat", Cp932("表") + "\\d.bin"};
constexpr int kNameCount = 6;

std::string Folded(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  FakePlatform fake;
  fake.shell.specialFolders[0x19] = "C:\\Desktop";
  fake.files.PutFolder("C:\\Desktop");
  fake.files.PutFolder("C:\\Game");

  // What is on disk before the run.
  const uint8_t existing = in.Byte();
  const uint8_t readOnly = in.Byte();
  std::map<std::string, std::string> expected;  // folded name -> content after a clean run
  for (int i = 0; i < kNameCount; ++i) {
    if (!(existing & (1 << i))) continue;
    const std::string content = "old " + kNames[i];
    fake.files.PutFile("C:\\Game\\" + kNames[i], content, (readOnly & (1 << i)) ? win32::kAttributeReadOnly : 0x20);
    expected[Folded(kNames[i])] = content;
  }
  if (existing & 0x40) fake.files.PutFile("C:\\Desktop\\Link.lnk", "old link", (readOnly & 0x40) ? 1 : 0x20);
  if (existing & 0x80)
    fake.files.PutFile("C:\\Game\\vudoda.dat", in.Bytes(in.Byte() % 64), (readOnly & 0x80) ? 1 : 0x20);

  PackageBuilder package;
  const uint8_t actions = in.Byte();
  if (actions & 1) package.Action("A_SCUT_DEL", "Link");
  if (actions & 2) package.Action("A_UPDATEZB_INFO", "");
  const int entries = 1 + in.Byte() % 4;
  for (int e = 0; e < entries; ++e) {
    const std::string& name = kNames[in.Byte() % kNameCount];
    const uint8_t flags = in.Byte();
    const std::string content = in.Bytes(in.Byte() % 32);
    package.Entry(name);
    if (flags & 1) package.Shortcut("Link");
    if (flags & 2) package.Flags(ENTRY_SKIP_DATA);
    if (flags & 4) {  // no size: kept when present, an empty file otherwise; maybe a stray chunk
      if (flags & 16) package.Chunk(0, ToBytes(content));
      package.Size(0);
    } else if ((flags & 8) && !content.empty()) {
      package.Chunk(uint32_t(content.size()), EncodeStream(reinterpret_cast<const uint8_t*>(content.data()),
                                                           content.size(), CompressionLevel::Normal));
    } else if (!content.empty()) {
      package.Chunk(uint32_t(content.size()), ToBytes(content));
    }
    if (flags & 2) continue;
    const std::string key = Folded(name);
    if ((flags & 4) || content.empty()) {  // size 0: kept when present, else written from its chunks
      if (!expected.count(key)) expected[key] = (flags & 4) && (flags & 16) ? content : "";
    } else {
      expected[key] = content;
    }
  }

  const std::vector<uint8_t> bytes = package.Build();
  fake.files.PutFile("C:\\setup.exe", std::string(bytes.begin(), bytes.end()));
  InstallerEngine engine(fake.platform, "C:\\setup.exe", "");
  if (ReadPackage(engine) != 1) return 0;  // colliding names may be refused; not this target's concern
  engine.installDir = "C:\\Game\\";
  engine.uninstallInfoPath = "C:\\Game\\vudoda.dat";
  engine.useAddFilesList = actions & 4;
  engine.entryPauseMilliseconds = 0;

  const uint8_t op = in.Byte() % (kFsOpCount + 1);
  const bool faulty = op < kFsOpCount;
  if (faulty) fake.files.FailCall(static_cast<FsOp>(op), 1 + in.Byte() % 24, 31);
  fake.files.ResetCallCounts();

  const FsSnapshot before = fake.files.Snapshot();
  const int result = RunInstall(engine);
  const FsSnapshot after = fake.files.Snapshot();
  if (result == 0) {
    Require(after == before, DescribeDifferences(before, after) + Describe(engine, fake));
    return 0;
  }
  Require(fake.ui.Boxes().empty(), Describe(engine, fake));
  if (faulty) return 0;
  for (const auto& [path, entry] : after) Require(path.find(".~install-interrupted") == std::string::npos, path);
  for (const auto& [key, content] : expected) {
    bool found = false;
    for (const auto& [path, entry] : after)
      if (Folded(path) == "C:\\GAME\\" + key) found = entry.bytes == content;
    Require(found, key + " is not \"" + content + "\"\n" + Describe(engine, fake));
  }
  return 0;
}
