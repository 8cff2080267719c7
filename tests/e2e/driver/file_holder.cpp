// Holds a file open without any sharing, as a running game holds its own
// program, until its ready file is deleted (or ten minutes pass). The ready
// file receives the system's text for the error that a second open of the
// file meets, so a test expects the installer's box in this system's words.
//   file_holder <file> <ready-file>
#include <windows.h>

#include <string>

#include "win_handle.h"

namespace {

constexpr DWORD kPollMs = 100;
constexpr DWORD kMaxHoldMs = 10 * 60 * 1000;

std::string SystemText(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = length && text ? std::string(text, length) : std::string();
  if (text) LocalFree(text);
  return result;
}

// Written under a temporary name first, so the test never reads half of it.
bool WriteReadyFile(const std::string& path, const std::string& text) {
  const std::string partial = path + ".partial";
  {
    WinHandle file(
        CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr) || written != text.size())
      return false;
  }
  return MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string held = argv[1];
  const std::string ready = argv[2];
  WinHandle holder(CreateFileA(held.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!holder) return 3;
  WinHandle second(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (second) return 4;  // the system does not enforce sharing: nothing to test
  const DWORD error = GetLastError();
  if (!WriteReadyFile(ready, std::to_string(error) + "\n" + SystemText(error))) return 5;
  for (DWORD waited = 0; waited < kMaxHoldMs; waited += kPollMs) {
    if (GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    Sleep(kPollMs);
  }
  return 0;
}
