// Asks the system once per byte value, so path walks follow whatever double-byte
// code page is in force, not only the two the installer ships texts for.
#include "platform/win32/win32_code_page.h"

#include "platform/win32/win32_api.h"

CodePage SystemCodePage() {
  return CodePage::FromLeadByteTest(::GetACP(), [](unsigned char byte) { return ::IsDBCSLeadByte(byte) != FALSE; });
}
