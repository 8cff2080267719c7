#!/usr/bin/env python3
# Stopping at the main dialog: a second instance started while the first waits
# there ends at once without any dialog; then 中止 shows message 160 and nothing
# at all is written (game folder, desktop, no launch).
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import PUBLIC_DESKTOP, WAIT_MS, InstallerScenario  # noqa: E402
from harness.sample_game import GAME_DIR, prepare_sample_update  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402


def body(checks):
    config = Config()
    with WineSession(config, "cancel_and_second_instance") as session:
        scenario = InstallerScenario(session, checks)
        _, installer, game = prepare_sample_update(scenario, defaultInstallDir="CSIDL_PROGRAM_FILES\\ソフト\\ゲーム")
        before = file_tree.snapshot(session.drive_c(), skip=("windows",))
        steps = scenario.folder_choice_steps(GAME_DIR) + [
            ("window", WAIT_MS, scenario.messages[155]),
            ("second", WAIT_MS),
            ("press", "IDCANCEL"),
            ("window", WAIT_MS, scenario.messages[160]), ("press", "IDOK"),
            ("exit", WAIT_MS)]
        transcript = scenario.run(installer, steps)
        time.sleep(3)  # a launch, if one wrongly happened, would write its report by now
        after = file_tree.snapshot(session.drive_c(), skip=("windows",))

    scenario.expect_completed(transcript)
    second = transcript.first("second-exit")
    if checks.true(second is not None, "the second instance ended on its own"):
        checks.equal(second["dialogs"], 0, "dialogs shown by the second instance")
    scenario.expect_boxes(transcript, [scenario.messages[135], scenario.messages[160]])
    checks.true(after == before, "nothing was written on C: after the stop:\n      " +
                "\n      ".join(file_tree.describe_difference(after, before)))
    checks.true(game.is_dir(), "the game folder is still there")
    checks.equal(file_tree.snapshot(session.drive_c(PUBLIC_DESKTOP)), {}, "the all-users desktop")


run_scenario("cancel_and_second_instance", body)
