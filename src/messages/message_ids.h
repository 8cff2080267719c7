// Ids of the installer's string table (see messages.def for the texts).
#pragma once

namespace msg {
enum Id : int {
#define MESSAGE(id, name, ja, zh) name = id,
#include "messages/messages.def"
#undef MESSAGE
};
}  // namespace msg
