#!/usr/bin/env python3
# The game's program is held open without sharing by another process (the game
# still running) while the update replaces it: the system's own text for the
# sharing violation, then 146 with the file's name, then 157. The file written
# before it, in a new folder, goes again with that folder; the game folder and
# the rest of C: are as before, the held file's bytes included.
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.held_file import HeldFile  # noqa: E402
from harness.installer_scenario import WAIT_MS, InstallerScenario  # noqa: E402
from harness.sample_game import GAME_DIR, compressible, install_game  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

ERROR_SHARING_VIOLATION = 32
TITLE = "使用中のファイルの試験"
HELD = "game.exe"
REGISTRY = f"""REGEDIT4

[HKEY_CURRENT_USER\\Software\\TestMaker\\TestGame\\INSTALL]
"InstallInfo"="{GAME_DIR.replace(chr(92), chr(92) * 2)}game.exe*{GAME_DIR.replace(chr(92), chr(92) * 2)}vudoda.dat"
"""


def body(checks):
    config = Config()
    with WineSession(config, "file_in_use") as session:
        scenario = InstallerScenario(session, checks)
        header = {"title": TITLE, "information": "試験", "productKeyName": "TestGame", "makerKeyName": "TestMaker",
                  "targetExeNames": "game.exe"}
        files = [{"source": "first.bin", "name": "Data/New/first.bin", "data": compressible(3000)},
                 {"source": "game.exe", "name": HELD, "data": b"new game executable\r\n" * 20}]
        installer = scenario.build("update", header, files, actions=[{"keyword": "A_UPDATEZB_INFO"}])
        game = install_game(session)
        (game / "vudoda.dat").write_bytes(f"{GAME_DIR}game.exe\r\n".encode("cp932"))
        session.reg_import(REGISTRY)
        before = file_tree.snapshot(session.drive_c(), skip=("windows",))

        with HeldFile(session, GAME_DIR + HELD) as held:
            checks.equal(held.error_code, ERROR_SHARING_VIOLATION, "a second open of the held file")
            first_line = held.error_text.strip().splitlines()[0] if held.error_text.strip() else ""
            checks.true(first_line, "the system has a text for the sharing violation")
            steps = [("window", WAIT_MS, scenario.messages[155]), ("press", "IDOK"),
                     ("window", WAIT_MS, first_line), ("press", "IDOK"),
                     ("window", WAIT_MS, scenario.messages.format(146, HELD)), ("press", "IDOK"),
                     ("window", WAIT_MS, scenario.messages[157]), ("press", "IDOK"),
                     ("exit", WAIT_MS)]
            transcript = scenario.run(installer, steps)
        after = file_tree.snapshot(session.drive_c(), skip=("windows",))

    scenario.expect_completed(transcript)
    scenario.expect_boxes(transcript, [held.error_text, scenario.messages.format(146, HELD), scenario.messages[157]])
    checks.true(after == before, "C: after the failed install is as before:\n      " +
                "\n      ".join(file_tree.describe_difference(after, before)))


run_scenario("file_in_use", body)
