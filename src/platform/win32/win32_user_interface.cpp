// Message texts are read straight from the string-table block, looked up by id
// alone so that the resource loader picks the language (Japanese or Traditional
// Chinese) from the user's settings, then converted to the ANSI code page.
#include "platform/win32/win32_user_interface.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kStringsPerBlock = 16;

// The UTF-16 text of one entry of a string-table block: a 16-bit length and
// that many code units per entry. Out-of-range lengths give an empty text.
std::wstring EntryOfBlock(const uint8_t* pos, const uint8_t* end, int index) {
  for (int entry = 0;; ++entry) {
    if (2 > size_t(end - pos)) return {};
    uint16_t length = 0;
    std::memcpy(&length, pos, 2);
    pos += 2;
    const size_t bytes = size_t(length) * 2;
    if (bytes > size_t(end - pos)) return {};
    if (entry == index) {
      std::wstring text(length, L'\0');
      std::memcpy(text.data(), pos, bytes);
      return text;
    }
    pos += bytes;
  }
}

// WideCharToMultiByte in two passes: measure, then convert.
std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  const int wideLength = static_cast<int>(text.size());
  const int length = ::WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string converted(size_t(length), '\0');
  if (::WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, converted.data(), length, nullptr, nullptr) != length) {
    return {};
  }
  return converted;
}

}  // namespace

std::string Win32UserInterface::LoadMessage(int id) {
  if (id < 0) return {};
  const int block = id / kStringsPerBlock + 1;
  HRSRC found = ::FindResourceA(module_, MAKEINTRESOURCEA(block), MAKEINTRESOURCEA(6) /* RT_STRING */);
  if (found == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(module_, found);
  const auto* data = static_cast<const uint8_t*>(loaded != nullptr ? ::LockResource(loaded) : nullptr);
  if (data == nullptr) return {};
  const DWORD size = ::SizeofResource(module_, found);
  return ToAnsi(EntryOfBlock(data, data + size, id % kStringsPerBlock));
}

int Win32UserInterface::MessageBox(const std::string& text, const std::string& title, unsigned type) {
  return ::MessageBoxA(nullptr, text.c_str(), title.c_str(), type);
}
