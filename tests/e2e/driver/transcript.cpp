// JSON-lines output of the automation driver.
#include "transcript.h"

#include <cstdio>

std::string Transcript::Quote(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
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
  char handle[64];
  std::snprintf(handle, sizeof handle, "\"hwnd\":%lu,\"pid\":%lu,", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(dialog.hwnd)),
                static_cast<unsigned long>(dialog.processId));
  std::string fields = handle;
  fields += "\"title\":" + Quote(dialog.title) + ",\"controls\":[";
  for (size_t i = 0; i < dialog.controls.size(); ++i) {
    const ControlText& control = dialog.controls[i];
    if (i) fields += ",";
    fields += "{\"id\":" + std::to_string(control.id) + ",\"class\":" + Quote(control.className) +
              ",\"text\":" + Quote(control.text) + ",\"enabled\":" + (control.enabled ? "true" : "false") + "}";
  }
  fields += "]";
  Event(event, fields);
}

void Transcript::Event(const char* event, const std::string& fields) {
  std::string line = "{\"event\":" + Quote(event);
  if (!fields.empty()) line += "," + fields;
  WriteLine(line + "}\n");
}

void Transcript::WriteLine(const std::string& line) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD written = 0;
  WriteFile(out, line.data(), DWORD(line.size()), &written, nullptr);
  FlushFileBuffers(out);
}
