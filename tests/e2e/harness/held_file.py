# A file held open without sharing by another Wine process (file_holder.exe),
# for the scenarios of a target file in use. Learns the system's text for the
# error a second open meets, so a scenario expects the installer's box in the
# words of this very Wine.
import subprocess
import time

from .config import ConfigError
from .wine_session import windows_path


class HeldFile:
    """with HeldFile(session, r"C:\\Game\\game.exe") as held: held.error_code, held.error_text"""

    def __init__(self, session, path, name="holder"):
        self.session = session
        self.path = path
        self.ready = session.dir / f"{name}.ready"
        self.process = None
        self.error_code = None
        self.error_text = None

    def _holder(self):
        holder = self.session.config.win32_dir / "tests/e2e/driver/file_holder.exe"
        if not holder.is_file():
            raise ConfigError(f"file_holder.exe not found at {holder}; build the win32 preset first")
        return holder

    def __enter__(self):
        self.ready.unlink(missing_ok=True)
        self.process = subprocess.Popen(["wine", str(self._holder()), self.path, windows_path(self.ready)],
                                        env=self.session.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 120
        while not self.ready.exists():
            if self.process.poll() is not None:
                raise RuntimeError(f"file_holder ended with {self.process.returncode} before holding {self.path}")
            if time.monotonic() > deadline:
                raise TimeoutError(f"file_holder did not hold {self.path} within 120 s")
            time.sleep(0.1)
        code, text = self.ready.read_bytes().decode(self.session.codec).split("\n", 1)
        self.error_code, self.error_text = int(code), text
        return self

    def __exit__(self, *exc):
        self.ready.unlink(missing_ok=True)  # tells the holder to let go
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        return False
