#!/usr/bin/env python3
# A package that names no installed application: message 135, the shell's
# browse dialog on the expanded default folder, the main and progress dialogs,
# message 156; every file of the update in place byte for byte, the kept file
# untouched, the skipped entry absent, the shortcut on the all-users desktop,
# the launch program started with its arguments in the game folder, and no
# list file written (there is none to update).
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import PUBLIC_DESKTOP, InstallerScenario  # noqa: E402
from harness.package_layout import PackageLayout  # noqa: E402
from harness.sample_game import (GAME_DIR, INFORMATION, LAUNCH_ARGUMENTS, LAUNCH_PROGRAM,  # noqa: E402
                                 PROBE_OUTPUT, SHORTCUT, TITLE, prepare_sample_update)
from harness.wine_session import WineSession  # noqa: E402


def expect_chunk_kinds(checks, installer_path):
    layout = PackageLayout(Path(installer_path).read_bytes())
    kinds = {chunk.packed for entry in layout.entries for chunk in entry.chunks}
    checks.equal(kinds, {True, False}, "the package holds packed and stored chunks")


def body(checks):
    config = Config()
    with WineSession(config, "install_folder_choice") as session:
        scenario = InstallerScenario(session, checks)
        update, installer, game = prepare_sample_update(
            scenario, defaultInstallDir="CSIDL_PROGRAM_FILES\\ソフト\\ゲーム")
        expect_chunk_kinds(checks, session.dir / "update.exe")
        steps = scenario.folder_choice_steps(GAME_DIR) + scenario.install_steps(TITLE, update.entry_count())
        transcript = scenario.run(installer, steps)
        probe = session.drive_c(PROBE_OUTPUT)
        launched = file_tree.wait_for_file(probe)

        scenario.expect_completed(transcript)
        scenario.expect_boxes(transcript, [scenario.messages[135], scenario.messages[156]])
        browse = [d for d in transcript.matched() if "SysTreeView32" in [c["class"] for c in d.controls]]
        checks.true(browse and scenario.messages[134] in [c["text"] for c in browse[0].controls],
                    "the browse dialog was shown with message 134 above its tree")
        scenario.expect_main_dialog(transcript, TITLE, INFORMATION)
        scenario.expect_progress_dialog(transcript, TITLE, GAME_DIR)

        actual = file_tree.snapshot(game)
        expected = file_tree.with_folders(update.installed_tree())
        checks.true(actual == expected, "game folder after the update:\n      " +
                    "\n      ".join(file_tree.describe_difference(actual, expected)))
        desktop = file_tree.snapshot(session.drive_c(PUBLIC_DESKTOP))
        checks.equal(sorted(desktop), [SHORTCUT + ".lnk"], "the all-users desktop")
        link = desktop.get(SHORTCUT + ".lnk") or b""
        target = GAME_DIR + "Readme.txt"
        checks.true(target.encode("cp932") in link or target.encode("utf-16-le") in link,
                    "the shortcut points at Readme.txt")
        checks.equal(sorted(p.name for p in session.drive_c().glob("*.dat")), [], "no list file on C:\\")

        if checks.true(launched, "the launch program wrote its report"):
            expected_report = (LAUNCH_PROGRAM + LAUNCH_ARGUMENTS + "\r\n" + GAME_DIR.rstrip("\\") + "\r\n")
            checks.equal(probe.read_bytes().decode("cp932"), expected_report,
                         "the launch program's command line and current folder")


run_scenario("install_folder_choice", body)
