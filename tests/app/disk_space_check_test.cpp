// The free-space check: which query each platform gets, the strict
// comparison, 64-bit sums and free counts, and the one message on refusal.
#include "app/disk_space_check.h"

#include <gtest/gtest.h>

#include "fakes/fake_platform.h"
#include "platform/win32_codes.h"

namespace {

// 2^30 bytes, so that free counts such as 5 * kGigabyte go beyond what 32 bits hold.
constexpr uint64_t kGigabyte = 1024ull * 1024 * 1024;

// The install folder is on drive D, so every extended query is expected to ask for "D:\\";
// AddEntry keeps entryCount equal to the number of entries.
struct DiskFixture {
  DiskFixture() : engine(fake.platform, "C:\\setup.exe", "") { engine.installDir = "D:\\Game\\"; }
  void AddEntry(uint32_t size, uint32_t flags = 0) {
    FileEntry entry;
    entry.size = size;
    entry.flags = flags;
    engine.entries.push_back(entry);
    engine.entryCount = uint32_t(engine.entries.size());
  }
  FakePlatform fake;
  InstallerEngine engine;
};

// The sizes {100, 200} need 300, so 301 free passes and 300 fails. Two entries of 0xF0000000 need
// 0x1E0000000 bytes, about 7.5 GB, which is refused against 4 GB. A 32-bit sum would wrap to
// 0xE0000000 and pass.
TEST(DiskSpaceCheck, ExtendedQueryNeedsStrictlyLessThanFree) {
  struct Case {
    const char* name;
    std::vector<uint32_t> sizes;
    std::optional<uint64_t> free;
    int expected;
  } cases[] = {
      {"need below free", {100, 200}, 301, 1},
      {"need equal to free fails", {100, 200}, 300, 0},
      {"more than 4 GB free passes a large need", {0xFFFFFFFF}, 5 * kGigabyte, 1},
      {"needs summed beyond 32 bits", {0xF0000000, 0xF0000000}, 4 * kGigabyte, 0},
      {"query fails", {1}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskFixture f;
    for (uint32_t size : c.sizes) f.AddEntry(size);
    f.fake.system.freeBytesExtended = c.free;
    // A refusal shows exactly one text, loaded message 154, and a pass shows none. The classic
    // query is never made while the extended one is in use.
    EXPECT_EQ(CheckTargetDiskSpace(f.engine), c.expected);
    EXPECT_EQ(f.fake.system.extendedQueries, std::vector<std::string>{"D:\\"});
    EXPECT_TRUE(f.fake.system.classicQueries.empty());
    EXPECT_EQ(f.fake.ui.Texts(),
              c.expected ? std::vector<std::string>{} : std::vector<std::string>{f.fake.ui.LoadMessage(154)});
  }
}

// An entry flagged ENTRY_SKIP_DATA adds nothing to the need, so 1000 bytes pass with a single byte
// free.
TEST(DiskSpaceCheck, SkippedEntriesNeedNothing) {
  DiskFixture f;
  f.AddEntry(1000, ENTRY_SKIP_DATA);
  f.fake.system.freeBytesExtended = 1;
  EXPECT_EQ(CheckTargetDiskSpace(f.engine), 1);
}

// Both answers leave room for the 10 bytes needed: extended gives 11 and classic gives 8 * 512 * 1
// = 4096. The result is therefore 1 in every case, and only the query counts tell which path ran.
TEST(DiskSpaceCheck, PlatformChoosesTheQuery) {
  struct Case {
    const char* name;
    std::optional<OsVersion> version;
    bool extended;
  } cases[] = {
      {"NT 4.0", OsVersion{2, 4, 0, 1381}, true},
      {"NT 3.51", OsVersion{2, 3, 51, 1057}, false},
      // The Windows 95 family keeps the version in the build number's high word.
      {"Windows 95 first release, build 950", OsVersion{1, 4, 0, 0x04000000 | 950}, false},
      {"Windows 95 OSR2, build 1111", OsVersion{1, 4, 0, 0x04000000 | 1111}, true},
      {"Windows 98", OsVersion{1, 4, 10, 1998}, true},
      {"version unknown", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiskFixture f;
    f.AddEntry(10);
    f.fake.system.version = c.version;
    f.fake.system.freeBytesExtended = 11;
    f.fake.system.freeSpaceClassic = ClassicDiskSpace{8, 512, 1};
    EXPECT_EQ(CheckTargetDiskSpace(f.engine), 1);
    EXPECT_EQ(f.fake.system.extendedQueries.size(), c.extended ? 1u : 0u);
    EXPECT_EQ(f.fake.system.classicQueries.size(), c.extended ? 0u : 1u);
    // HasExtendedDiskApi is expected true only for the Windows 95 family cases (platformId 1) that
    // use the extended query.
    EXPECT_EQ(HasExtendedDiskApi(f.fake.system), c.extended && c.version && c.version->platformId == 1);
  }
}

// The classic free count is 64 * 512 * 0x20000 = 2^32. It passes a need of 0xFFFFFFF0 only if the
// product is taken in 64 bits. With the query failing after reset, the check refuses.
TEST(DiskSpaceCheck, ClassicQueryMultipliesClustersWithoutOverflow) {
  DiskFixture f;
  f.fake.system.version = OsVersion{1, 4, 0, 950};
  f.AddEntry(0xFFFFFFF0);
  f.fake.system.freeSpaceClassic = ClassicDiskSpace{64, 512, 0x20000};  // 4 GB: wraps to 0 in 32 bits
  EXPECT_EQ(CheckTargetDiskSpace(f.engine), 1);
  f.fake.system.freeSpaceClassic.reset();
  EXPECT_EQ(CheckTargetDiskSpace(f.engine), 0);
}

// A network install folder has no drive, so the query goes to the current root "\\".
TEST(DiskSpaceCheck, FolderWithoutDriveAsksTheCurrentRoot) {
  DiskFixture f;
  f.engine.installDir = "\\\\server\\share\\Game\\";
  f.fake.system.freeBytesExtended = 1;
  EXPECT_EQ(CheckTargetDiskSpace(f.engine), 1);
  EXPECT_EQ(f.fake.system.extendedQueries, std::vector<std::string>{"\\"});
}

}  // namespace
