# What the installer scenarios share: building an installer with pack inside a
# Wine session, the driver steps of the usual dialog sequences, and the
# expectations on the dialogs that every install shows.
import shutil

from .dialog_texts import DialogTexts
from .driver_run import run_driver
from .messages import Messages
from .pack_tool import manifest_text, pack_build

WAIT_MS = 30000  # for one dialog to appear: Wine starts programs slowly on a busy machine
CODE_PAGES = {"ja": 932, "zh": 950}
PUBLIC_DESKTOP = "C:\\users\\Public\\Desktop"
MY_COMPUTER = "*"  # the desktop item that holds the drives (its name is in the system language)
MAIN_INFO_ID, MAIN_NOTE_ID, MAIN_TITLE_ID = 1011, 1014, 1006
PROGRESS_TITLE_ID, PROGRESS_WAIT_ID, PROGRESS_FILE_ID = 1006, 1015, 1012


class InstallerScenario:
    def __init__(self, session, checks, language="ja"):
        self.session = session
        self.checks = checks
        self.config = session.config
        self.language = language
        self.code_page = CODE_PAGES[language]
        self.messages = Messages(self.config.messages_def(), language)
        self.texts = DialogTexts(self.config.source_dir / "src/ui/win32/installer.rc", language)

    # Building ---------------------------------------------------------------
    def build(self, name, header, files, actions=(), chunk_size=None, compression=None):
        """Makes C:\\dist\\<name>.exe. files: manifest tables; a table's "data"
        (bytes) is written to its "source" first."""
        sources = self.session.dir / f"{name}-files"
        entries = []
        for table in files:
            table = dict(table)
            data = table.pop("data", None)
            if data is not None:
                path = sources / table["source"]
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(data)
                table["source"] = str(path)
            entries.append(table)
        manifest = self.session.dir / f"{name}.toml"
        manifest.write_text(manifest_text(self.code_page, chunk_size, compression, header, actions, entries),
                            encoding="utf-8")
        built = pack_build(self.config, manifest, self.session.dir / f"{name}.exe")
        return self.place(built, name)

    def place(self, installer_path, name):
        """Copies an installer file into C:\\dist and returns its Windows path."""
        target = self.session.drive_c("C:\\dist") / f"{name}.exe"
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(installer_path, target)
        return f"C:\\dist\\{name}.exe"

    def run(self, program, steps, name="run", shots=None):
        return run_driver(self.session, program, steps, name=name, shots=shots)

    # Driver steps -----------------------------------------------------------
    def folder_choice_steps(self, folder):
        """Message 135, then the shell's browse dialog, in which the folder
        (a C: path) is chosen as a user would, and OK. Wine's browser does not
        preselect the proposal below a drive, so it is chosen in the tree."""
        parts = ["C:"] + [p for p in folder[3:].split("\\") if p]
        return [("window", WAIT_MS, self.messages[135]), ("press", "IDOK"),
                ("window", WAIT_MS, self.messages[134]), ("tree", WAIT_MS, "|".join([MY_COMPUTER] + parts)),
                ("press", "IDOK")]

    def install_steps(self, title, entry_count, shots=False):
        """The main dialog confirmed, the progress dialog, message 156 and the end."""
        run_ms = WAIT_MS + 1500 * entry_count
        steps = [("window", WAIT_MS, self.messages[155])]
        # A moment for the note line and the buttons to be painted as well.
        steps += [("sleep", 1000), ("shot", WAIT_MS, "main")] if shots else []
        steps += [("press", "IDOK"), ("window", WAIT_MS, title)]
        # A moment into the run, so that the file line and the bar show progress.
        steps += [("sleep", 2500), ("shot", WAIT_MS, "progress")] if shots else []
        steps += [("window", run_ms, self.messages[156])]
        steps += [("shot", WAIT_MS, "final")] if shots else []
        steps += [("press", "IDOK"), ("exit", WAIT_MS)]
        return steps

    # Expectations -----------------------------------------------------------
    def expect_completed(self, transcript, exit_code=None):
        self.checks.equal(transcript.failure(), None, "a driver step failed")
        self.checks.equal(transcript.returncode, 0, "driver exit code")
        if exit_code is not None:
            self.checks.equal(transcript.exit_code(), exit_code, "installer exit code")

    def expect_boxes(self, transcript, texts):
        """The message boxes, in order, with these texts and the installer's title."""
        boxes = transcript.boxes()
        self.checks.equal([b.box_text() for b in boxes], texts, "message boxes in order")
        self.checks.equal({b.title for b in boxes} - {self.messages.box_title}, set(), "titles of the message boxes")

    def run_to_single_box(self, program, text, name):
        """Runs an installer that must show one message box with text and end;
        the failures found are marked with name."""
        transcript = self.run(program, [("window", WAIT_MS, text), ("press", "IDOK"), ("exit", WAIT_MS)], name=name)
        before = len(self.checks.failures)
        self.expect_completed(transcript)
        self.expect_boxes(transcript, [text])
        self.checks.equal(len(transcript.dialogs()), 1, f"{name}: dialogs shown")
        if len(self.checks.failures) > before:
            self.checks.failures.append(f"(the failures above are of the {name} installer)")
        return transcript

    def main_dialog(self, transcript):
        found = [d for d in transcript.dialogs() if d.text_of(MAIN_NOTE_ID) is not None]
        return found[0] if found else None

    def progress_dialog(self, transcript):
        found = [d for d in transcript.dialogs() if d.text_of(PROGRESS_WAIT_ID) is not None]
        return found[0] if found else None

    def expect_main_dialog(self, transcript, title, information):
        main = self.main_dialog(transcript)
        if not self.checks.true(main is not None, "the main dialog was shown"):
            return
        crlf = lambda text: text.replace("\n", "\r\n")  # noqa: E731  header texts carry CR LF
        self.checks.equal(main.text_of(MAIN_TITLE_ID), crlf(title), "main dialog title box")
        self.checks.equal(main.text_of(MAIN_INFO_ID), crlf(information), "main dialog information box")
        self.checks.equal(main.text_of(MAIN_NOTE_ID), self.messages[155], "main dialog note (message 155)")
        self.checks.equal((main.text_of(1), main.text_of(2)), (self.texts.install_button, self.texts.stop_button),
                          "main dialog buttons")

    def expect_progress_dialog(self, transcript, title, install_dir):
        progress = self.progress_dialog(transcript)
        if not self.checks.true(progress is not None, "the progress dialog was shown"):
            return
        self.checks.equal(progress.text_of(PROGRESS_TITLE_ID), title.replace("\n", "\r\n"), "progress dialog title")
        self.checks.equal(progress.text_of(PROGRESS_WAIT_ID), self.texts.wait_line, "progress dialog wait line")
        file_line = progress.text_of(PROGRESS_FILE_ID) or ""
        self.checks.true(file_line == "" or file_line.startswith(install_dir),
                         f"progress file line {file_line!r} names a file in {install_dir}")
