// Process-wide Win32 services. The structure sizes (148, 156, 68) are written
// out because the oldest systems check them against their own layouts.
#include "platform/win32/win32_system.h"

#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_worker_thread.h"

namespace {
constexpr DWORD kVersionInfoSize = 148;    // OSVERSIONINFOA
constexpr DWORD kVersionInfoExSize = 156;  // OSVERSIONINFOEXA
constexpr DWORD kStartupInfoSize = 68;     // STARTUPINFOA
// The asserts stop the build if a header's layout ever differs from the written size, so the
// literal handed to the system and the structure passed with it always agree.
static_assert(sizeof(OSVERSIONINFOA) == kVersionInfoSize);
static_assert(sizeof(OSVERSIONINFOEXA) == kVersionInfoExSize);
static_assert(sizeof(STARTUPINFOA) == kStartupInfoSize);

using VerifyVersionInfoFunction = BOOL(WINAPI*)(OSVERSIONINFOEXA*, DWORD, DWORDLONG);
using VerSetConditionMaskFunction = ULONGLONG(WINAPI*)(ULONGLONG, DWORD, BYTE);
using GetDiskFreeSpaceExFunction = BOOL(WINAPI*)(LPCSTR, ULARGE_INTEGER*, ULARGE_INTEGER*, ULARGE_INTEGER*);

constexpr DWORD kFormatFromSystem = 0x1300;  // FROM_SYSTEM | IGNORE_INSERTS | ALLOCATE_BUFFER
constexpr DWORD kNeutralLanguage = 0x400;    // neutral language, default sublanguage
static_assert(kFormatFromSystem ==
              (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER));
}  // namespace

std::optional<OsVersion> Win32System::GetVersion() {
  OSVERSIONINFOA info{};
  // GetVersionExA reads dwOSVersionInfoSize to pick the layout it fills; 148 selects the plain
  // one, and only its four version fields are copied out, nothing being returned when the call
  // fails.
  info.dwOSVersionInfoSize = kVersionInfoSize;
  if (!::GetVersionExA(&info)) return std::nullopt;
  return OsVersion{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber};
}

bool Win32System::IsWindows2000OrLater() {
  // Each call takes its own reference to kernel32, which UniqueModule drops on return; a system
  // lacking either entry answers false instead of failing to load.
  const UniqueModule kernel(::LoadLibraryA("kernel32.dll"));
  const auto verify = LookUpFunction<VerifyVersionInfoFunction>(kernel.get(), "VerifyVersionInfoA");
  const auto setCondition = LookUpFunction<VerSetConditionMaskFunction>(kernel.get(), "VerSetConditionMask");
  if (verify == nullptr || setCondition == nullptr) return false;

  OSVERSIONINFOEXA wanted{};
  wanted.dwOSVersionInfoSize = kVersionInfoExSize;
  wanted.dwMajorVersion = 5;
  wanted.dwMinorVersion = 0;
  wanted.wServicePackMajor = 0;
  ULONGLONG mask = 0;
  // Every field is compared greater-or-equal against 5.0 with service pack 0, so 5.1 without a
  // service pack passes (5 ≥ 5, 1 ≥ 0, 0 ≥ 0) while 4.0 fails on the major number.
  mask = setCondition(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = setCondition(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = setCondition(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  // False also covers a failing VerifyVersionInfoA, not only a system below the wanted version.
  return verify(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

std::optional<uint64_t> Win32System::FreeBytesExtended(const std::string& root) {
  // The entry is looked up by name, so a system without GetDiskFreeSpaceExA gives nothing here.
  const UniqueModule kernel(::LoadLibraryA("KERNEL32.DLL"));
  const auto query = LookUpFunction<GetDiskFreeSpaceExFunction>(kernel.get(), "GetDiskFreeSpaceExA");
  if (query == nullptr) return std::nullopt;
  ULARGE_INTEGER available{};
  ULARGE_INTEGER total{};
  ULARGE_INTEGER totalFree{};
  // The disk's free bytes, not the caller's share: quotas play no part.
  if (!query(root.c_str(), &available, &total, &totalFree)) return std::nullopt;
  // The 64-bit count keeps volumes beyond 4 GiB whole; available and total are filled but dropped.
  return totalFree.QuadPart;
}

std::optional<ClassicDiskSpace> Win32System::FreeSpaceClassic(const std::string& root) {
  DWORD sectorsPerCluster = 0;
  DWORD bytesPerSector = 0;
  DWORD freeClusters = 0;
  DWORD totalClusters = 0;
  if (!::GetDiskFreeSpaceA(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
    return std::nullopt;
  }
  // The raw counts come back unmultiplied and totalClusters is left out; free bytes are their
  // product, e.g. 8 × 512 × 1000 = 4,096,000.
  return ClassicDiskSpace{sectorsPerCluster, bytesPerSector, freeClusters};
}

void Win32System::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

bool Win32System::StartProcess(const std::string& module, const std::string& commandLine,
                               const std::string& currentDirectory) {
  // CreateProcessA may write into the command line, so it gets its own copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  // Copying begin to end brings no terminator, so the NUL is appended for CreateProcessA to read a
  // C string.
  line.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = kStartupInfoSize;
  PROCESS_INFORMATION started{};
  // An empty text would be taken for a name; null means "none" to the system.
  const char* moduleName = module.empty() ? nullptr : module.c_str();
  const char* folder = currentDirectory.empty() ? nullptr : currentDirectory.c_str();
  // No handles are inherited, the environment is the installer's own, and CREATE_NEW_PROCESS_GROUP
  // gives the program a process group of its own.
  if (!::CreateProcessA(moduleName, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr, folder,
                        &startup, &started)) {
    return false;
  }
  // The installer never waits for the program; the handles are not needed.
  const UniqueHandle process(started.hProcess);
  // The two owners close both handles when the function returns; the started process keeps
  // running.
  const UniqueHandle thread(started.hThread);
  return true;
}

std::string Win32System::FormatSystemError(uint32_t code) {
  char* text = nullptr;
  const DWORD length =
      ::FormatMessageA(kFormatFromSystem, nullptr, code, kNeutralLanguage, reinterpret_cast<char*>(&text), 0, nullptr);
  // With ALLOCATE_BUFFER the system stores a LocalAlloc'd pointer into text, hence the cast of
  // &text; the owner frees it on every return, and a line break at the end of the system text is
  // kept as is.
  const UniqueLocalMemory owner(text);
  if (length == 0 || text == nullptr) return {};
  return std::string(text, length);
}

// Returns Create's result unchanged, so the caller gets null when the events or the thread cannot
// be made.
std::unique_ptr<WorkerThread> Win32System::StartWorkerThread() { return Win32WorkerThread::Create(); }

uint32_t Win32System::ProcessorCount() {
  SYSTEM_INFO info{};
  ::GetSystemInfo(&info);
  // GetSystemInfo reports no failure, so a zero count is raised to 1 and callers always see at
  // least one processor.
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}
