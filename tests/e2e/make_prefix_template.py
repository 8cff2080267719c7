#!/usr/bin/env python3
# Makes the Wine prefix template that every end-to-end test copies: a 32-bit
# prefix booted once (wineboot is the slow part), with the user folders made
# real folders (Wine links them to the Unix home) and the crash dialog off, so
# a crashing program ends instead of waiting for a click.
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness.config import Config, require_programs  # noqa: E402
from harness.wine_session import Xvfb, wine_environment  # noqa: E402

NO_CRASH_DIALOG = """REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]
"ShowCrashDialog"=dword:00000000
"""


def unlink_user_folders(prefix):
    for users in (prefix / "drive_c/users").iterdir():
        for entry in users.iterdir():
            if entry.is_symlink():
                entry.unlink()
                entry.mkdir()


def main():
    require_programs("wine", "wineserver", "Xvfb")
    config = Config()
    template = config.template
    partial = template.with_name(template.name + ".partial")
    shutil.rmtree(partial, ignore_errors=True)
    partial.parent.mkdir(parents=True, exist_ok=True)
    xvfb = Xvfb(partial.parent / "template-xvfb.log")
    env = wine_environment(partial, xvfb.display, "ja_JP.UTF-8", config.locpath)
    try:
        subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        reg = partial.parent / "template.reg"
        reg.write_text(NO_CRASH_DIALOG.replace("\n", "\r\n"))
        subprocess.run(["wine", "reg", "import", "Z:" + str(reg).replace("/", "\\")], env=env, check=True,
                       timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, timeout=120)
        xvfb.stop()
    unlink_user_folders(partial)
    shutil.rmtree(template, ignore_errors=True)
    partial.rename(template)
    print(f"prefix template ready: {template}")


if __name__ == "__main__":
    main()
