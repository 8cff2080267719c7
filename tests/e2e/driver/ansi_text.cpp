// ANSI <-> UTF-8 through UTF-16, with the system's ANSI code page (CP_ACP).
#include "ansi_text.h"

#include <windows.h>

namespace {

// Asks for the needed length first with a null buffer, then converts into a string of exactly that
// size. An empty input returns at once, before any call is made.
std::wstring ToWide(const std::string& text, UINT codePage) {
  if (text.empty()) return {};
  int length = MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), int(text.size()), wide.data(), length);
  return wide;
}

// Uses the same two-call pattern in the other direction. The counts are passed explicitly, so no
// terminating null is produced or stored.
std::string FromWide(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return {};
  int length = WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(size_t(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), int(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

// Each direction takes two steps through UTF-16, the form that both conversion calls share.
std::string AnsiToUtf8(const std::string& ansi) { return FromWide(ToWide(ansi, CP_ACP), CP_UTF8); }

std::string Utf8ToAnsi(const std::string& utf8) { return FromWide(ToWide(utf8, CP_UTF8), CP_ACP); }
