// Faults shown as the player sees them: the system's text, the chunk's own
// message, then the step's message, each in a box titled with the installer's
// name. Only the steps' edges call these.
#pragma once

#include <string>
#include <vector>

#include "messages/fault.h"
#include "messages/message_ids.h"
#include "platform/platform.h"

// Every box of the fault, in order.
void ShowFault(Platform& platform, const Fault& fault);

// A failed install run takes its changes back between two parts of its
// report: the boxes of a file's failure come before the rollback, the list
// file's message after it (with the system's text before).
void ShowFaultBeforeRollback(Platform& platform, const Fault& fault);
void ShowFaultAfterRollback(Platform& platform, const Fault& fault);

// The messages of the single box that a package refusal shows, in order: the
// reason (none for a damaged record) and then kMaybeDamaged. The fault's
// subject fills their %s.
std::vector<msg::Id> PackageRefusalMessages(const Fault& fault);
std::string PackageRefusalText(UserInterface& ui, const Fault& fault);
