#!/usr/bin/env python3
# installer.exe is run from a downloads folder full of other people's files, so
# its import table may name only DLLs that Windows loads from its own folder
# whatever lies beside the program or in the current folder: the known DLLs,
# and comctl32, which the manifest's Common-Controls 6 dependency takes from
# the side-by-side store. Any other DLL must be loaded at run time by a full
# system path. Reads the import table with MinGW's objdump.
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config, require_programs  # noqa: E402

OBJDUMP = "i686-w64-mingw32-objdump"
SYSTEM_LOADED = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
                 "comctl32.dll", "msvcrt.dll"}


def imported_dlls(executable):
    dump = subprocess.run([OBJDUMP, "-p", str(executable)], check=True, stdout=subprocess.PIPE, timeout=60).stdout
    return [name.decode().strip() for name in re.findall(rb"DLL Name:\s*(\S+)", dump)]


def manifest_asks_for_common_controls_6(source_dir):
    text = (source_dir / "src/ui/win32/installer.manifest").read_text(encoding="utf-8")
    return re.search(r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.', text) is not None


def body(checks):
    config = Config()
    require_programs(OBJDUMP)
    executable = config.installer_stub()
    dlls = imported_dlls(executable)
    checks.true("kernel32.dll" in {d.lower() for d in dlls}, f"{executable} imports from kernel32.dll: {dlls}")
    others = [d for d in dlls if d.lower() not in SYSTEM_LOADED]
    checks.equal(others, [], f"DLLs in the import table of {executable} that are not loaded from the system folder")
    if "comctl32.dll" in {d.lower() for d in dlls}:
        checks.true(manifest_asks_for_common_controls_6(config.source_dir),
                    "comctl32.dll is imported, so the manifest must name Common-Controls 6 (side-by-side)")


run_scenario("import_table", body)
