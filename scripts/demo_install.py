#!/usr/bin/env python3
# The demo's install (scripts/demo.sh builds first): packs the sample update,
# installs a sample game into a Wine prefix of the demo's own under out/demo,
# registers it as installed programs are (Uninstall entry, App Paths), runs the
# installer with its dialogs answered by the automation driver, saves
# screenshots of the main dialog, the progress dialog and the final message,
# and prints the installed tree and the rewritten list file.
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/e2e"))
OUT = ROOT / "out"
os.environ.update(
    E2E_SOURCE_DIR=str(ROOT), E2E_WORK_DIR=str(OUT / "demo"), E2E_PREFIX_TEMPLATE=str(OUT / "demo/prefix-template"),
    E2E_LOCPATH=str(OUT / "locale"), E2E_WIN32_DIR=os.environ.get("E2E_WIN32_DIR", str(ROOT / "build/win32")),
    E2E_PACK=os.environ.get("E2E_PACK", str(ROOT / "build/release/tools/pack/pack")))

from harness.config import Config  # noqa: E402
from harness.file_tree import snapshot  # noqa: E402
from harness.installer_scenario import PUBLIC_DESKTOP, InstallerScenario  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

GAME_DIR = "C:\\Program Files\\SampleWorks\\サンプルゲーム\\"
OLD_SHORTCUT = "サンプルゲーム 1.0 の説明"
TITLE = "サンプルゲーム 更新プログラム 1.1"
REGISTRY = """REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SampleGame]
"DisplayName"="サンプルゲーム"
"UninstallString"="{g}uninstall.exe"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\sample.exe]
@="{g}sample.exe"
"Path"="{g}"
""".format(g=GAME_DIR.replace("\\", "\\\\"))
SHOTS = ("main", "progress", "final")


def step(text):
    print(f"\n== {text}", flush=True)


def install_sample_game(session):
    """Version 1.0 of the game as its own setup left it: program, the player's
    settings, its add-files list and its desktop shortcut."""
    game = session.drive_c(GAME_DIR)
    (game / "save").mkdir(parents=True)
    (game / "sample.exe").write_bytes(b"MZ sample game 1.0\r\n")
    (game / "save/options.ini").write_bytes("[表示]\r\n幅=640\r\n".encode("cp932"))
    (game / "addfiles.dat").write_bytes(f"{GAME_DIR}sample.exe\r\n{GAME_DIR}save\\\r\n".encode("cp932"))
    desktop = session.drive_c(PUBLIC_DESKTOP)
    (desktop / f"{OLD_SHORTCUT}.lnk").write_bytes(b"shortcut of version 1.0")
    session.reg_import(REGISTRY)
    return game


def crop(png, rects):
    """Cuts the screenshot down to the dialogs on it, with a margin."""
    left = max(min(r[0] for r in rects) - 12, 0)
    top = max(min(r[1] for r in rects) - 12, 0)
    right = max(r[2] for r in rects) + 12
    bottom = max(r[3] for r in rects) + 12
    subprocess.run(["convert", str(png), "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage", str(png)],
                   check=True)


def print_tree(root, label):
    print(f"{label}:")
    for path, data in snapshot(root).items():
        print(f"  {path}" if data is None else f"  {path}  ({len(data)} bytes)")


def main():
    config = Config()
    if not (config.template / "system.reg").is_file():
        step("Making the demo's Wine prefix (once)")
        subprocess.run([sys.executable, str(ROOT / "tests/e2e/make_prefix_template.py")], check=True)
    installer = OUT / "sample-update.exe"
    step("pack build examples/sample-update/manifest.toml")
    subprocess.run([str(config.pack_tool()), "build", str(ROOT / "examples/sample-update/manifest.toml"),
                    "--stub", str(config.installer_stub()), "-o", str(installer)], check=True)
    with WineSession(config, "demo") as session:
        scenario = InstallerScenario(session, checks=None)
        step(f"Sample game 1.0 installed in {GAME_DIR} (Wine prefix {session.prefix})")
        game = install_sample_game(session)
        print_tree(game, "before the update")
        step("Running the installer; the driver confirms its dialogs")
        program = scenario.place(installer, "sample-update")
        shots = {name: OUT / f"demo-{name}.png" for name in SHOTS}
        transcript = scenario.run(program, scenario.install_steps(TITLE, 8, shots=True), shots=shots)
        if transcript.failure() or transcript.returncode != 0:
            print("\n".join(transcript.raw))
            sys.exit("the install did not go as expected")
        for dialog in transcript.dialogs():
            texts = [c["text"].replace("\r\n", " / ").replace("\n", " / ") for c in dialog.controls if c["text"]]
            print(f"  dialog: {' | '.join(texts)}")
        matched = transcript.matched()
        main_rect = matched[0].rect
        for name, dialog in zip(SHOTS, matched):
            crop(shots[name], [main_rect, dialog.rect])
            print(f"  screenshot: {shots[name]}")
        step("After the update")
        print_tree(game, GAME_DIR)
        print_tree(session.drive_c(PUBLIC_DESKTOP), "all-users desktop")
        step(f"{GAME_DIR}addfiles.dat, rewritten")
        print((game / "addfiles.dat").read_bytes().decode("cp932").replace("\r\n", "\n"), end="")


if __name__ == "__main__":
    main()
