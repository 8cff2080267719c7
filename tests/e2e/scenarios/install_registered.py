#!/usr/bin/env python3
# The usual update of an installed game, found through its own registry keys
# (HKEY_CURRENT_USER\Software\<maker>\<product>\INSTALL "InstallInfo"): no
# question, the main and progress dialogs, message 156; the update's files in
# place byte for byte, the obsolete shortcut deleted (A_SCUT_DEL), the game's
# "vudoda.dat" merged (A_UPDATEZB_INFO) and rewritten with every file, the
# shortcut and the folders with their parents (ADDDIR records), the launch
# program started with its arguments. Screenshots of the three stages are kept.
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import PUBLIC_DESKTOP, InstallerScenario  # noqa: E402
from harness.sample_game import (GAME_DIR, INFORMATION, LAUNCH_ARGUMENTS, LAUNCH_PROGRAM,  # noqa: E402
                                 PROBE_OUTPUT, SHORTCUT, TITLE, prepare_sample_update)
from harness.wine_session import WineSession  # noqa: E402

OLD_SHORTCUT = "旧ゲーム"
REGISTRY = f"""REGEDIT4

[HKEY_CURRENT_USER\\Software\\TestMaker\\TestGame]
"Version"="1.0"

[HKEY_CURRENT_USER\\Software\\TestMaker\\TestGame\\INSTALL]
"InstallInfo"="{GAME_DIR.replace(chr(92), chr(92) * 2)}game.exe*{GAME_DIR.replace(chr(92), chr(92) * 2)}vudoda.dat"
"""
# The game's own list: LF line ends, a blank line, a record the update repeats.
OLD_LIST = f"{GAME_DIR}game.exe\n\nADDDIR {GAME_DIR}save\\\n"


def expected_list():
    g = GAME_DIR
    files = [g + "Data\\Maps\\map01.bin", g + "Data\\Sound\\se.bin", g + "save\\config.ini", g + "save\\new.ini",
             g + "Readme.txt", PUBLIC_DESKTOP + "\\" + SHORTCUT + ".lnk", g + LAUNCH_PROGRAM,
             g + "表示\\ソフト.txt", g + "game.exe", g + "vudoda.dat"]
    folders = [g + "Data\\Maps\\", g + "Data\\",        # map01.bin's folder and its parent
               g + "Data\\",                              # the created level Data\ itself
               g + "Data\\Sound\\", g + "Data\\",        # se.bin's folder and its parent
               g + "save\\", g, g + "Tools\\", g + "表示\\"]
    lines = files + ["ADDDIR " + f for f in folders]
    return "".join(line + "\r\n" for line in lines).encode("cp932")


def body(checks):
    config = Config()
    with WineSession(config, "install_registered") as session:
        scenario = InstallerScenario(session, checks)
        actions = [{"keyword": "A_SCUT_DEL", "argument": OLD_SHORTCUT}, {"keyword": "A_UPDATEZB_INFO"}]
        update, installer, game = prepare_sample_update(
            scenario, actions, productKeyName="TestGame", makerKeyName="TestMaker", targetExeNames="game.exe",
            editionKeyName="Expansion")
        (game / "vudoda.dat").write_bytes(OLD_LIST.encode("cp932"))
        desktop = session.drive_c(PUBLIC_DESKTOP)
        (desktop / f"{OLD_SHORTCUT}.lnk").write_bytes(b"an old shortcut")
        session.reg_import(REGISTRY)
        shots = {name: session.dir / f"{name}.png" for name in ("main", "progress", "final")}
        transcript = scenario.run(installer, scenario.install_steps(TITLE, update.entry_count(), shots=True),
                                  shots=shots)
        probe = session.drive_c(PROBE_OUTPUT)
        file_tree.wait_for_file(probe)

        scenario.expect_completed(transcript)
        scenario.expect_boxes(transcript, [scenario.messages[156]])
        scenario.expect_main_dialog(transcript, TITLE, INFORMATION)
        scenario.expect_progress_dialog(transcript, TITLE, GAME_DIR)
        actual = file_tree.snapshot(game)
        expected = file_tree.with_folders(update.installed_tree())
        expected["vudoda.dat"] = expected_list()
        checks.true(actual == expected, "game folder after the update:\n      " +
                    "\n      ".join(file_tree.describe_difference(actual, expected)))
        if "vudoda.dat" in actual:
            checks.equal(actual["vudoda.dat"].decode("cp932").split("\r\n"),
                         expected_list().decode("cp932").split("\r\n"), "vudoda.dat, line by line")
        checks.equal(sorted(file_tree.snapshot(desktop)), [SHORTCUT + ".lnk"],
                     "the all-users desktop: the old shortcut deleted, the new one made")
        checks.true(probe.exists() and probe.read_bytes().decode("cp932") ==
                    LAUNCH_PROGRAM + LAUNCH_ARGUMENTS + "\r\n" + GAME_DIR.rstrip("\\") + "\r\n",
                    "the launch program started with its arguments in the game folder")
        checks.true(all(p.is_file() and p.stat().st_size > 0 for p in shots.values()), "the screenshots were taken")


run_scenario("install_registered", body)
