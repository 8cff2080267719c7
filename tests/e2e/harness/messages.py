# The installer's message texts, read from src/messages/messages.def (the one source
# of texts), so the tests expect exactly what the installer carries.
import re

_MESSAGE = re.compile(r'^MESSAGE\((\d+),\s*(\w+),\s*"((?:[^"\\]|\\.)*)",\s*"((?:[^"\\]|\\.)*)"\)', re.M)
_ESCAPES = {"n": "\n", "\\": "\\", '"': '"', "t": "\t", "r": "\r"}


def _unescape(text):
    return re.sub(r"\\(.)", lambda m: _ESCAPES[m.group(1)], text)


class Messages:
    def __init__(self, def_path, language="ja"):
        column = {"ja": 3, "zh": 4}[language]
        text = def_path.read_text(encoding="utf-8")
        self._texts = {int(m.group(1)): _unescape(m.group(column)) for m in _MESSAGE.finditer(text)}
        if 128 not in self._texts or 161 not in self._texts:
            raise ValueError(f"{def_path}: the message table could not be read")

    def __getitem__(self, message_id):
        return self._texts[message_id]

    def format(self, message_id, argument):
        return self._texts[message_id].replace("%s", argument, 1)

    @property
    def box_title(self):
        return self._texts[128]
