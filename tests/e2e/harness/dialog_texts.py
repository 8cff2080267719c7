# The fixed texts of the installer's dialog templates (the progress dialog's
# wait line, the main dialog's buttons) per language, read from installer.rc.
import re

_SECTIONS = {"ja": "LANGUAGE 0x11", "zh": "LANGUAGE 0x04"}


class DialogTexts:
    def __init__(self, rc_path, language="ja"):
        text = rc_path.read_text(encoding="utf-8")
        start = text.index(_SECTIONS[language])
        end = text.find("LANGUAGE", start + 1)
        section = text[start:end if end > 0 else len(text)]
        self.wait_line = self._control(section, "IDC_PROGRESS_WAIT")
        main = section[section.index("IDD_MAIN"):]
        main = main[:main.index("END")]
        self.install_button = self._control(main, "IDOK")
        self.stop_button = self._control(main, "IDCANCEL")

    @staticmethod
    def _control(section, control_id):
        match = re.search(r'"([^"]*)",\s*' + control_id + r"\b", section)
        if not match:
            raise ValueError(f"installer.rc: no text for {control_id}")
        return match.group(1)
