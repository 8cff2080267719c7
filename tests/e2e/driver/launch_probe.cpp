// A program for the installer to start after an install: it writes its command
// line and its current folder (ANSI bytes, CR LF after each) to the file named
// by the environment variable LAUNCH_PROBE_OUTPUT, so the tests can check how
// it was started. Written to a temporary name first so a reader never sees half.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char output[MAX_PATH] = {};
  if (GetEnvironmentVariableA("LAUNCH_PROBE_OUTPUT", output, MAX_PATH) == 0) return 2;
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  std::string report = std::string(GetCommandLineA()) + "\r\n" + folder + "\r\n";

  std::string partial = std::string(output) + ".partial";
  HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  DWORD written = 0;
  BOOL ok = WriteFile(file, report.data(), DWORD(report.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != report.size()) return 4;
  return MoveFileExA(partial.c_str(), output, MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
