// JSON-lines output of the automation driver.
#include "transcript.h"

#include <cstdint>
#include <cstdio>

std::string Transcript::Quote(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

void Transcript::Dialog(const char* event, const DialogSnapshot& dialog) {
  const RECT& r = dialog.rect;
  char head[160];
  // Only the fixed-width numeric fields go through the 160-byte buffer. The title is left open
  // here so that the quoted, unbounded text can be appended as a string.
  std::snprintf(head, sizeof head, "\"hwnd\":%lu,\"pid\":%lu,\"rect\":[%ld,%ld,%ld,%ld],\"title\":",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(dialog.hwnd)),
                static_cast<unsigned long>(dialog.processId), r.left, r.top, r.right, r.bottom);
  std::string fields = head;
  fields += Quote(dialog.title);
  fields += ",\"controls\":[";
  for (size_t i = 0; i < dialog.controls.size(); ++i) {
    const ControlText& control = dialog.controls[i];
    char id[48];
    // A comma goes before every control except the first, so the array stays valid JSON.
    std::snprintf(id, sizeof id, "%s{\"id\":%d,\"class\":", i ? "," : "", control.id);
    fields += id;
    fields += Quote(control.className);
    fields += ",\"text\":";
    fields += Quote(control.text);
    fields += control.enabled ? ",\"enabled\":true}" : ",\"enabled\":false}";
  }
  fields += "]";
  Event(event, fields);
}

void Transcript::Event(const char* event, const std::string& fields) {
  char elapsed[32];
  // The unsigned DWORD subtraction still gives the elapsed time when the tick count wraps once
  // between start and now.
  std::snprintf(elapsed, sizeof elapsed, ",\"ms\":%lu", static_cast<unsigned long>(GetTickCount() - startTick_));
  std::string line = "{\"event\":";
  line += Quote(event);
  line += elapsed;
  // With empty fields the line holds only event and ms, with no trailing comma.
  if (!fields.empty()) {
    line += ',';
    line += fields;
  }
  line += "}\n";
  WriteLine(line);
}

void Transcript::WriteLine(const std::string& line) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  WriteFile(out, line.data(), DWORD(line.size()), &written, nullptr);
  // The flush after every line lets the reader see each event as it is written.
  FlushFileBuffers(out);
}
