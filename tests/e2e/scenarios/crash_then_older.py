#!/usr/bin/env python3
# A kill -9 after the update 2.0 had replaced some files (game.exe and
# se.bin in place, their originals kept aside, during the pause after se.bin),
# then an older update 1.5 that replaces only the readme and keeps game.exe
# and se.bin when present: it first says once that the interrupted update was
# undone (162), then installs as on the original game; the folder and its
# list file are byte for byte what 1.5 makes from the original game (the
# kept files hold their original bytes, not 2.0's).
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.crash import KillWhen, restore_tree, size_of  # noqa: E402
from harness.installer_scenario import WAIT_MS, InstallerScenario  # noqa: E402
from harness.sample_game import OLD_GAME, compressible, incompressible  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

GAME_DIR = "C:\\Game\\"
HEADER = {"information": "試験", "productKeyName": "TestGame", "makerKeyName": "TestMaker",
          "targetExeNames": "game.exe"}
NEW_SE = incompressible(200000, 3)
REGISTRY = """REGEDIT4

[HKEY_CURRENT_USER\\Software\\TestMaker\\TestGame\\INSTALL]
"InstallInfo"="C:\\\\Game\\\\game.exe*C:\\\\Game\\\\vudoda.dat"
"""


def body(checks):
    config = Config()
    with WineSession(config, "crash_then_older") as session:
        scenario = InstallerScenario(session, checks)
        update20 = scenario.build("update20", dict(HEADER, title="更新 2.0"), [
            {"source": "game.exe", "name": "game.exe", "data": b"game 2.0\r\n" * 30},
            {"source": "se.bin", "name": "Data/Sound/se.bin", "data": NEW_SE},
            {"source": "first.bin", "name": "Data/New/first.bin", "data": compressible(3000)},
            {"source": "readme.txt", "name": "readme.txt", "data": b"2.0 readme\r\n"}],
            actions=[{"keyword": "A_UPDATEZB_INFO"}])
        update15 = scenario.build("update15", dict(HEADER, title="更新 1.5"), [
            {"source": "readme.txt", "name": "readme.txt", "data": b"1.5 readme\r\n"},
            {"name": "game.exe", "keepWhenPresent": True},
            {"name": "Data/Sound/se.bin", "keepWhenPresent": True}],
            actions=[{"keyword": "A_UPDATEZB_INFO"}])
        game = session.drive_c(GAME_DIR)
        (game / "Data" / "Sound").mkdir(parents=True)
        (game / "game.exe").write_bytes(OLD_GAME)
        (game / "Data" / "Sound" / "se.bin").write_bytes(incompressible(50000, 4))
        (game / "readme.txt").write_bytes(b"1.0 readme\r\n")
        (game / "vudoda.dat").write_bytes(f"{GAME_DIR}game.exe\r\n".encode("cp932"))
        session.reg_import(REGISTRY)
        before = file_tree.snapshot(game)

        # What 1.5 makes from the original game, then the original game again.
        clean = scenario.run(update15, scenario.install_steps("更新 1.5", 3), name="clean15")
        scenario.expect_completed(clean)
        expected = file_tree.snapshot(game)
        restore_tree(game, before)

        se = game / "Data" / "Sound" / "se.bin"
        killer = KillWhen(session, update20, lambda: (game / "game.exe.~install-interrupted").exists() and
                          (se.parent / "se.bin.~install-interrupted").exists() and size_of(se) == len(NEW_SE))
        killer.start()
        scenario.run(update20, [("window", WAIT_MS, scenario.messages[155]), ("press", "IDOK"),
                                ("exit", 120000)], name="killed20")
        killer.join()
        checks.equal(killer.error, None, "the kill")
        checks.true(killer.killed, "update 2.0 was killed after replacing game.exe and se.bin")
        checks.true((game / "~install-run.journal").exists(), "the killed run left its journal")

        steps = [("window", WAIT_MS, scenario.messages[162]), ("press", "IDOK")] + scenario.install_steps("更新 1.5", 3)
        older = scenario.run(update15, steps, name="older")
        after = file_tree.snapshot(game)

    scenario.expect_completed(older, exit_code=0)
    scenario.expect_boxes(older, [scenario.messages[162], scenario.messages[156]])
    checks.true(after == expected, "the game after 1.5 is what 1.5 makes from the original game:\n      " +
                "\n      ".join(file_tree.describe_difference(after, expected)))


run_scenario("crash_then_older", body)
