// The ANSI code page in force, reduced to what path walks need: which bytes
// start a double-byte character. On Win32 the table is filled from the system's
// own lead-byte test; natively it follows the rules of code pages 932 and 950,
// so tests can run under either.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

class CodePage {
 public:
  // Code page 932 (Shift-JIS), 950 (Big5); any other number is single-byte.
  static CodePage ForNumber(unsigned number);

  // Fills the table from a platform lead-byte test, asked once per byte value.
  template <typename LeadByteTest>
  static CodePage FromLeadByteTest(unsigned number, LeadByteTest isLead) {
    CodePage page(number);
    for (unsigned b = 0; b < 256; ++b) page.lead_[b] = isLead(static_cast<unsigned char>(b));
    return page;
  }

  bool IsLeadByte(unsigned char byte) const { return lead_[byte]; }
  unsigned Number() const { return number_; }

  // Length in bytes of the character that starts at text[pos]: 2 for a lead
  // byte followed by a trail byte, else 1 (a lead byte at the very end stands alone).
  std::size_t CharLength(std::string_view text, std::size_t pos) const {
    return (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
  }

 private:
  explicit CodePage(unsigned number) : number_(number) {}
  std::array<bool, 256> lead_{};
  unsigned number_;
};

// Calls visit(pos, length) for every character of text, in order.
template <typename Visit>
void ForEachChar(const CodePage& page, std::string_view text, Visit visit) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = page.CharLength(text, pos);
    visit(pos, length);
    pos += length;
  }
}
