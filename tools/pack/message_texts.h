// The installer's own message texts for the pack tool: from the installer's
// table, in the package's code page (Japanese for 932, Traditional Chinese for
// 950), so that pack says what the installer would say.
#pragma once

#include <string>

#include "messages/fault.h"

// Message id's text in the code page; empty when there is none.
std::string MessageText(int id, unsigned codePage);

// The one box a refused package shows, in UTF-8 on one line.
std::string RefusalLine(const Fault& fault, unsigned codePage);

// A text of several lines (code-page bytes) as one UTF-8 line.
std::string OneLine(const std::string& text, unsigned codePage);
