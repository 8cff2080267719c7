// Lead-byte rules of the two double-byte code pages the installer ships for.
#include "common/code_page.h"

CodePage CodePage::ForNumber(unsigned number) {
  CodePage page(number);
  for (unsigned b = 0; b < 256; ++b) {
    bool lead = false;
    if (number == 932) lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (number == 950) lead = b >= 0x81 && b <= 0xFE;
    page.lead_[b] = lead;
  }
  return page;
}
