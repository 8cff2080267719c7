// UTF-8 <-> CP932/CP950 with iconv, one character at a time on failure so the
// caller can name the character that has no representation.
#include "tools/common/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {
class Converter {
 public:
  // iconv_open reports failure as (iconv_t)-1, which is kept in cd_ and checked by Convert and the
  // destructor instead of being thrown.
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  // Copying is deleted so the descriptor has one owner and is closed once.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of input; on failure returns false with failedAt set to the
  // input offset where conversion stopped.
  bool Convert(std::string_view input, std::string& output, std::size_t& failedAt) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      failedAt = 0;
      return false;
    }
    // iconv takes a non-const char**, so the input is copied into a writable buffer; the output
    // buffer allows four bytes per input byte plus 16, and the whole text goes through a single
    // iconv call.
    std::vector<char> in(input.begin(), input.end());
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    std::vector<char> out(input.size() * 4 + 16);
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    if (result == static_cast<std::size_t>(-1)) {
      // iconv leaves inPtr at the start of the character it could not convert, so this offset
      // points at that character in the caller's text.
      failedAt = static_cast<std::size_t>(inPtr - in.data());
      return false;
    }
    output.assign(out.data(), static_cast<std::size_t>(outPtr - out.data()));
    return true;
  }

 private:
  iconv_t cd_;
};

// Byte count of a UTF-8 character from its lead byte, e.g. 0xE3 gives 3; continuation bytes and
// invalid lead bytes give 1, so a lone bad byte is reported by itself.
std::size_t Utf8CharLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}
}  // namespace

std::string IconvName(unsigned codePage) { return "CP" + std::to_string(codePage); }

std::optional<std::string> Utf8ToCodePage(std::string_view utf8, unsigned codePage, std::string* badCharacter) {
  Converter converter(IconvName(codePage), "UTF-8");
  std::string output;
  std::size_t failedAt = 0;
  if (converter.Convert(utf8, output, failedAt)) return output;
  if (badCharacter) {
    const std::size_t length = failedAt < utf8.size() ? Utf8CharLength(static_cast<unsigned char>(utf8[failedAt])) : 0;
    *badCharacter = std::string(utf8.substr(failedAt, length));
  }
  return std::nullopt;
}

std::optional<std::string> CodePageToUtf8(std::string_view text, unsigned codePage) {
  Converter converter("UTF-8", IconvName(codePage));
  std::string output;
  std::size_t failedAt = 0;
  if (converter.Convert(text, output, failedAt)) return output;
  return std::nullopt;
}
