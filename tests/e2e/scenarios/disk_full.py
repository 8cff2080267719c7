#!/usr/bin/env python3
# The game lives on a small drive (a 1 MB tmpfs mapped as E:) that fills up in
# the middle of the run. The free-space check counts the files' bytes, but
# every file takes whole pages: six files of 4097 bytes need 24 KB by the
# check and 48 KB on the disk, which has 36 KB left. The fifth file's write
# fails: 140 (the system's full disk), then 145 with its name, then 157; the
# files written before it go again, the replaced program comes back, and the
# game folder and C: are as before.
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import WAIT_MS, InstallerScenario  # noqa: E402
from harness.sample_game import OLD_GAME, incompressible  # noqa: E402
from harness.small_drive import SmallDrive  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

TITLE = "ディスク不足の試験"
FILE_SIZE = 4097  # two pages each
FREE_PAGES = 9  # room for four such files and half of the fifth
NAMES = ["Data/New/first.bin", "game.exe", "p1.bin", "p2.bin", "p3.bin", "p4.bin"]
FAILING = "p3.bin"


def registry(game_dir):
    escaped = game_dir.replace("\\", "\\\\")
    return f"""REGEDIT4

[HKEY_CURRENT_USER\\Software\\TestMaker\\TestGame\\INSTALL]
"InstallInfo"="{escaped}game.exe*{escaped}vudoda.dat"
"""


def body(checks):
    config = Config()
    session = WineSession(config, "disk_full")
    with SmallDrive(session, "e", 1 << 20) as drive, session:
        scenario = InstallerScenario(session, checks)
        game_dir = drive.windows_path("Game\\")
        header = {"title": TITLE, "information": "試験", "productKeyName": "TestGame", "makerKeyName": "TestMaker",
                  "targetExeNames": "game.exe"}
        files = [{"source": f"f{i}.bin", "name": name, "data": incompressible(FILE_SIZE, i)}
                 for i, name in enumerate(NAMES)]
        installer = scenario.build("update", header, files, actions=[{"keyword": "A_UPDATEZB_INFO"}],
                                   compression="store")
        game = drive.root / "Game"
        game.mkdir()
        (game / "game.exe").write_bytes(OLD_GAME)
        (game / "vudoda.dat").write_bytes(f"{game_dir}game.exe\r\n".encode("cp932"))
        session.reg_import(registry(game_dir))
        drive.fill_leaving(FREE_PAGES)
        checks.true(FILE_SIZE * len(NAMES) < drive.free_bytes(), "the free-space check will pass")
        game_before = file_tree.snapshot(game)
        c_before = file_tree.snapshot(session.drive_c(), skip=("windows", "dist"))

        # 140 and 141 have one text: the chunk's kind does not change what is expected.
        steps = [("window", WAIT_MS, scenario.messages[155]), ("press", "IDOK"),
                 ("window", WAIT_MS + 1500 * len(NAMES), scenario.messages[140]), ("press", "IDOK"),
                 ("window", WAIT_MS, scenario.messages.format(145, FAILING)), ("press", "IDOK"),
                 ("window", WAIT_MS, scenario.messages[157]), ("press", "IDOK"),
                 ("exit", WAIT_MS)]
        transcript = scenario.run(installer, steps)
        game_after = file_tree.snapshot(game)
        c_after = file_tree.snapshot(session.drive_c(), skip=("windows", "dist"))

    scenario.expect_completed(transcript)
    scenario.expect_boxes(transcript, [scenario.messages[140], scenario.messages.format(145, FAILING),
                                       scenario.messages[157]])
    checks.true(game_after == game_before, "the game folder after the failed install is as before:\n      " +
                "\n      ".join(file_tree.describe_difference(game_after, game_before)))
    checks.true(c_after == c_before, "C: after the failed install is as before:\n      " +
                "\n      ".join(file_tree.describe_difference(c_after, c_before)))


run_scenario("disk_full", body)
