#!/usr/bin/env python3
# A game registered only in the system's Uninstall tree (found by its display
# name) with an App Paths entry for its program: the folder comes from the
# entry's "Path", and the game's "addfiles.dat" is merged and rewritten with
# bare folder records (no ADDDIR).
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import InstallerScenario  # noqa: E402
from harness.sample_game import GAME_DIR, OLD_CONFIG, OLD_GAME, compressible, install_game  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

DISPLAY_NAME = "テストゲーム"
TITLE = "テストゲーム 追加データ"
ESCAPED_DIR = GAME_DIR.replace("\\", "\\\\")
REGISTRY = f"""REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TestGameSetup]
"DisplayName"="{DISPLAY_NAME}"
"UninstallString"="{ESCAPED_DIR}uninst.exe"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe]
@="{ESCAPED_DIR}game.exe"
"Path"="{ESCAPED_DIR}"
"""
OLD_LIST = f"{GAME_DIR}game.exe\r\n{GAME_DIR}save\\\r\n"


def body(checks):
    config = Config()
    with WineSession(config, "install_uninstall_entry") as session:
        scenario = InstallerScenario(session, checks)
        files = {"Data\\Extra\\extra.bin": compressible(30000), "extra.txt": "追加データ\r\n".encode("cp932")}
        tables = [{"source": f"f{i}.bin", "name": n.replace("\\", "/"), "data": d} for i, (n, d) in enumerate(files.items())]
        header = {"title": TITLE, "information": "追加データの試験", "targetExeNames": "game.exe",
                  "uninstallDisplayName": DISPLAY_NAME}
        installer = scenario.build("update", header, tables)
        game = install_game(session)
        (game / "addfiles.dat").write_bytes(OLD_LIST.encode("cp932"))
        session.reg_import(REGISTRY)
        transcript = scenario.run(installer, scenario.install_steps(TITLE, len(files)))

        scenario.expect_completed(transcript)
        scenario.expect_boxes(transcript, [scenario.messages[156]])
        g = GAME_DIR
        lines = [g + "Data\\Extra\\extra.bin", g + "extra.txt", g + "game.exe",
                 g + "Data\\Extra\\", g + "Data\\", g + "Data\\", g, g + "save\\"]
        expected = {n.replace("\\", "/"): d for n, d in files.items()}
        expected.update({"game.exe": OLD_GAME, "save/config.ini": OLD_CONFIG,
                         "addfiles.dat": "".join(line + "\r\n" for line in lines).encode("cp932")})
        expected = file_tree.with_folders(expected)
        actual = file_tree.snapshot(game)
        checks.true(actual == expected, "game folder after the update:\n      " +
                    "\n      ".join(file_tree.describe_difference(actual, expected)))
        if "addfiles.dat" in actual:
            checks.equal(actual["addfiles.dat"].decode("cp932").split("\r\n"), lines + [""], "addfiles.dat, line by line")


run_scenario("install_uninstall_entry", body)
