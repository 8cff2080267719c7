# One Wine session of an end-to-end test: a private copy of the prefix
# template, an Xvfb display of its own and the prefix's wineserver, all started
# and stopped by this object (Xvfb by its process id, the server with
# `wineserver -k` of this prefix only).
import ctypes
import os
import shutil
import signal
import subprocess
import time
from pathlib import Path

LOCALES = {"ja": ("ja_JP.UTF-8", "cp932"), "zh": ("zh_TW.UTF-8", "cp950")}
DLL_OVERRIDES = "winemenubuilder.exe=d;mscoree=d;mshtml=d"


def wine_environment(prefix, display, locale, locpath):
    env = dict(os.environ)
    for name in ("LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANGUAGE", "WINESERVER", "WINELOADER"):
        env.pop(name, None)
    env.update(
        WINEPREFIX=str(prefix),
        WINEARCH="win32",
        WINEDEBUG="-all",
        WINEDLLOVERRIDES=DLL_OVERRIDES,
        LANG=locale,
        LC_ALL=locale,
        LOCPATH=str(locpath),
        DISPLAY=display,
    )
    return env


def _end_with_parent():
    """In the child before exec: it gets SIGTERM when the test process dies, so
    a killed test (a ctest time-out) leaves no X server behind."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def windows_path(unix_path):
    """The Z: drive path under which Wine sees a Unix path."""
    return "Z:" + str(Path(unix_path).resolve()).replace("/", "\\")


class Xvfb:
    """An X server on a display number that Xvfb picks itself (-displayfd)."""

    def __init__(self, log_path):
        read_end, write_end = os.pipe()
        self._log = open(log_path, "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=self._log, stderr=subprocess.STDOUT, preexec_fn=_end_with_parent)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        with os.fdopen(read_end, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(16)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            self.stop()
            raise RuntimeError(f"Xvfb did not start; see {log_path}")
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()


SHARED_FOLDERS = ("drive_c/windows/system32", "drive_c/windows/winsxs")


def copy_prefix(template, prefix):
    """The prefix's own copy. The system DLL folders (most of its 600 MB, only
    ever read) are hard-linked; everything Wine or a test may write is copied."""
    shutil.rmtree(prefix, ignore_errors=True)

    def link_or_copy(source, target):
        relative = Path(source).relative_to(template).as_posix()
        if relative.startswith(SHARED_FOLDERS):
            os.link(source, target)
        else:
            shutil.copy2(source, target)

    shutil.copytree(template, prefix, symlinks=True, copy_function=link_or_copy)


# Every session runs in a Wine virtual desktop, as Windows programs run on a
# desktop: Wine then draws the windows' frames and captions itself, and it does
# not wait for a window manager (Xvfb has none) to withdraw each hidden window,
# which costs 2 s a window outside a virtual desktop.
VIRTUAL_DESKTOP = """REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]
"Default"="1024x768"
"""


class WineSession:
    def __init__(self, config, name, language="ja"):
        self.config = config
        self.locale, self.codec = LOCALES[language]
        self.dir = config.work_dir / name
        shutil.rmtree(self.dir, ignore_errors=True)
        self.dir.mkdir(parents=True)
        self.prefix = self.dir / "prefix"
        self.xvfb = None
        self.env = None
        if not (config.template / "system.reg").is_file():
            raise RuntimeError(f"no prefix template at {config.template}; the e2e_prefix test makes it")
        copy_prefix(config.template, self.prefix)

    def __enter__(self):
        driver = self.config.driver()  # before anything is started that would need stopping
        try:
            self._start(driver)
        except BaseException:
            self.close()
            raise
        return self

    def _start(self, driver):
        self.xvfb = Xvfb(self.dir / "xvfb.log")
        self.env = wine_environment(self.prefix, self.xvfb.display, self.locale, self.config.locpath)
        # The server stays between the test's commands, and ends by itself a
        # minute after the last one should the test die without stopping it.
        subprocess.run(["wineserver", "-p60"], env=self.env, check=True)
        # The first programs start Wine's background services and its desktop
        # process, which inherit their output: start them here with output to a
        # log, never to a test's pipe (it would then stay open until the end).
        # Listing the dialogs uses the window station, which starts the desktop.
        reg = self.dir / "virtual-desktop.reg"
        reg.write_bytes(VIRTUAL_DESKTOP.replace("\n", "\r\n").encode("ascii"))
        warm_up = [["reg", "import", windows_path(reg)], [str(driver), "list"]]
        with open(self.dir / "wine-services.log", "wb") as log:
            for command in warm_up:
                subprocess.run(["wine", *command], env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=subprocess.STDOUT, timeout=180, check=True)

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        if self.env is not None:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)
            self.env = None
        if self.xvfb is not None:
            self.xvfb.stop()
            self.xvfb = None

    # Paths -----------------------------------------------------------------
    def drive_c(self, windows_path=""):
        """The Unix path of a C: path, e.g. drive_c(r"C:\\Game\\a.txt")."""
        relative = windows_path[3:] if windows_path[:3].upper() == "C:\\" else windows_path
        path = self.prefix / "drive_c"
        return path / relative.replace("\\", "/") if relative else path

    # Commands --------------------------------------------------------------
    def wine(self, *args, timeout=120, check=True):
        result = subprocess.run(["wine", *map(str, args)], env=self.env, timeout=timeout,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if check and result.returncode != 0:
            raise RuntimeError(f"wine {' '.join(map(str, args))} failed ({result.returncode}):\n"
                               f"{result.stdout.decode(errors='replace')}{result.stderr.decode(errors='replace')}")
        return result

    def reg_import(self, text, name="registry.reg"):
        """Imports REGEDIT4 text, written in the session's ANSI code page."""
        path = self.dir / name
        path.write_bytes(text.replace("\n", "\r\n").encode(self.codec))
        self.wine("reg", "import", windows_path(path))

    def screenshot(self, png_path):
        subprocess.run(["import", "-display", self.xvfb.display, "-window", "root", str(png_path)],
                       check=True, timeout=60)
