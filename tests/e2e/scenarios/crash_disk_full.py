#!/usr/bin/env python3
# The game lives on a nearly full small drive (a 1 MB tmpfs mapped as E:).
# The update replaces three files; it is killed (kill -9) in the pause after
# the second. The two new files now take the room that the free-space check
# wants, so a start that checked the space first would refuse with 154. The
# same installer started again takes the killed run back first (162), which
# frees the room, passes the check, installs, and the game folder with its
# list file is byte for byte what a clean run makes from the original game.
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.crash import KillWhen, restore_tree, size_of  # noqa: E402
from harness.installer_scenario import WAIT_MS, InstallerScenario  # noqa: E402
from harness.sample_game import OLD_GAME, incompressible  # noqa: E402
from harness.small_drive import PAGE, SmallDrive  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

TITLE = "中断とディスク不足の試験"
FILE_SIZE = 90000  # 22 pages each
FREE_PAGES = 80
NAMES = ["p1.bin", "p2.bin", "p3.bin"]


def registry(game_dir):
    escaped = game_dir.replace("\\", "\\\\")
    return f"""REGEDIT4

[HKEY_CURRENT_USER\\Software\\TestMaker\\TestGame\\INSTALL]
"InstallInfo"="{escaped}game.exe*{escaped}vudoda.dat"
"""


def body(checks):
    config = Config()
    session = WineSession(config, "crash_disk_full")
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
        for i, name in enumerate(NAMES):
            (game / name).write_bytes(incompressible(1000, 10 + i))
        (game / "vudoda.dat").write_bytes(f"{game_dir}game.exe\r\n".encode("cp932"))
        session.reg_import(registry(game_dir))
        drive.fill_leaving(FREE_PAGES)
        checks.true(FILE_SIZE * len(NAMES) < drive.free_bytes(), "the free-space check passes on the original game")
        before = file_tree.snapshot(game)

        clean = scenario.run(installer, scenario.install_steps(TITLE, len(NAMES)), name="clean")
        scenario.expect_completed(clean)
        expected = file_tree.snapshot(game)
        restore_tree(game, before)

        p2 = game / "p2.bin"
        killer = KillWhen(session, installer, lambda: (game / "p2.bin.~install-interrupted").exists() and
                          size_of(p2) == FILE_SIZE and not (game / "p3.bin.~install-interrupted").exists())
        killer.start()
        scenario.run(installer, [("window", WAIT_MS, scenario.messages[155]), ("press", "IDOK"),
                                 ("exit", 120000)], name="killed")
        killer.join()
        checks.equal(killer.error, None, "the kill")
        checks.true(killer.killed, "the installer was killed after the second file")
        free_after_kill = drive.free_bytes()
        checks.true(FILE_SIZE * len(NAMES) >= free_after_kill,
                    f"after the kill the check would refuse ({free_after_kill} bytes free, {PAGE}-byte pages)")

        steps = [("window", WAIT_MS, scenario.messages[162]), ("press", "IDOK")] + \
            scenario.install_steps(TITLE, len(NAMES))
        again = scenario.run(installer, steps, name="again")
        after = file_tree.snapshot(game)

    scenario.expect_completed(again, exit_code=0)
    scenario.expect_boxes(again, [scenario.messages[162], scenario.messages[156]])
    checks.true(after == expected, "the game after the next install is what a clean run makes:\n      " +
                "\n      ".join(file_tree.describe_difference(after, expected)))


run_scenario("crash_disk_full", body)
