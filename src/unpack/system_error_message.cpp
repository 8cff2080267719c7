// The system's text for an error code, shown through the one message-box path.
#include "unpack/system_error_message.h"

#include "ui/show_message.h"

void ShowSystemError(Platform& platform, uint32_t code) {
  ShowMessage(platform.ui, platform.system.FormatSystemError(code));
}
