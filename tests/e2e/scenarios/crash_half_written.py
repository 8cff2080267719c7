#!/usr/bin/env python3
# kill -9 of the installer while a big file is half written (its original
# kept aside, the new one growing), then the same installer again: it says
# once that the interrupted update was undone (162), and the game folder is
# byte for byte as before the killed run, list file included (cancelled at
# the main dialog); started once more and confirmed, it installs, and the
# folder is exactly what a clean run makes from the original game.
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
TITLE = "中断の試験"
BIG = 48 << 20
REGISTRY = """REGEDIT4

[HKEY_CURRENT_USER\\Software\\TestMaker\\TestGame\\INSTALL]
"InstallInfo"="C:\\\\Game\\\\game.exe*C:\\\\Game\\\\vudoda.dat"
"""


def body(checks):
    config = Config()
    with WineSession(config, "crash_half_written") as session:
        scenario = InstallerScenario(session, checks)
        header = {"title": TITLE, "information": "試験", "productKeyName": "TestGame", "makerKeyName": "TestMaker",
                  "targetExeNames": "game.exe"}
        files = [{"source": "first.bin", "name": "Data/New/first.bin", "data": compressible(3000)},
                 {"source": "big.bin", "name": "big.bin", "data": incompressible(BIG, 7)},
                 {"source": "game.exe", "name": "game.exe", "data": b"new game executable\r\n" * 20}]
        installer = scenario.build("update", header, files, actions=[{"keyword": "A_UPDATEZB_INFO"}],
                                   compression="store")
        game = session.drive_c(GAME_DIR)
        game.mkdir(parents=True)
        (game / "game.exe").write_bytes(OLD_GAME)
        (game / "big.bin").write_bytes(incompressible(100000, 8))
        (game / "vudoda.dat").write_bytes(f"{GAME_DIR}game.exe\r\n".encode("cp932"))
        session.reg_import(REGISTRY)
        before = file_tree.snapshot(game)

        # What a clean run makes, then the original game again.
        clean = scenario.run(installer, scenario.install_steps(TITLE, len(files)), name="clean")
        scenario.expect_completed(clean)
        expected = file_tree.snapshot(game)
        restore_tree(game, before)

        big, kept = game / "big.bin", game / "big.bin.~install-interrupted"
        killer = KillWhen(session, installer, lambda: kept.exists() and 0 < size_of(big) < BIG)
        killer.start()
        scenario.run(installer, [("window", WAIT_MS, scenario.messages[155]), ("press", "IDOK"),
                                 ("exit", 120000)], name="killed")
        killer.join()
        checks.equal(killer.error, None, "the kill")
        checks.true(killer.killed, "the installer was killed while big.bin was half written")
        checks.true((game / "~install-run.journal").exists(), "the killed run left its journal")

        recovered = scenario.run(installer, [
            ("window", WAIT_MS, scenario.messages[162]), ("press", "IDOK"),
            ("window", WAIT_MS, scenario.messages[155]), ("press", "IDCANCEL"),
            ("window", WAIT_MS, scenario.messages[160]), ("press", "IDOK"),
            ("exit", WAIT_MS)], name="recovered")
        after_recovery = file_tree.snapshot(game)
        installed = scenario.run(installer, scenario.install_steps(TITLE, len(files)), name="installed")
        after_install = file_tree.snapshot(game)

    scenario.expect_completed(recovered)
    scenario.expect_boxes(recovered, [scenario.messages[162], scenario.messages[160]])
    checks.true(after_recovery == before, "the game after the recovery is as before the killed run:\n      " +
                "\n      ".join(file_tree.describe_difference(after_recovery, before)))
    scenario.expect_completed(installed, exit_code=0)
    scenario.expect_boxes(installed, [scenario.messages[156]])
    checks.true(after_install == expected, "the game after the next install is what a clean run makes:\n      " +
                "\n      ".join(file_tree.describe_difference(after_install, expected)))


run_scenario("crash_half_written", body)
