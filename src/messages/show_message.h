// The one way the installer shows a message box, and the filling of a message
// that carries one %s placeholder.
#pragma once

#include <string>
#include <string_view>

#include "messages/message_ids.h"
#include "platform/user_interface.h"
#include "platform/win32_codes.h"

// A box with the given text and buttons, titled with msg::kBoxTitle; returns the
// button that closed it.
int ShowMessage(UserInterface& ui, const std::string& text, unsigned type = win32::kMbOk);

// Shows message id as it stands.
int ShowMessageId(UserInterface& ui, msg::Id id, unsigned type = win32::kMbOk);

// printf-style filling of a format with one string argument: the first %s takes
// the argument unchanged (a '%' in it stays), %% gives '%'. No length limit.
std::string FormatWithArgument(std::string_view format, std::string_view argument);

// Loads message id and fills its %s with argument.
std::string FormatMessageId(UserInterface& ui, msg::Id id, std::string_view argument);
