#!/usr/bin/env python3
# The automation driver against a sample program: Japanese texts read back
# through the ANSI code page, buttons pressed by id and by caption, a dialog
# read while its program blocks without pumping messages, the exit code passed on.
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.driver_run import run_driver  # noqa: E402
from harness.wine_session import WineSession, windows_path  # noqa: E402


def body(checks):
    config = Config()
    with WineSession(config, "driver_selftest") as session:
        steps = [
            ("window", 30000, "ドライバの試験です。\n日本語"),
            ("press", "IDOK"),
            ("window", 10000, "ただいま、処理中です"),
            ("shot", 10000, "busy"),
            ("window", 10000, "ダイアログの本文"),
            ("press", "中止"),
            ("window", 10000, "続けますか"),
            ("press", "IDNO"),
            ("exit", 10000),
        ]
        shot = session.dir / "busy.png"
        transcript = run_driver(session, windows_path(config.dialog_sample()), steps, shots={"busy": shot})

    checks.equal(transcript.returncode, 0, "driver exit code")
    checks.equal(transcript.failure(), None, "failed step")
    checks.equal(transcript.exit_code(), 2 * 10 + 7, "the sample's exit code (中止, いいえ)")
    seen = transcript.dialogs()
    checks.equal([d.box_text() for d in seen],
                 ["ドライバの試験です。\n日本語の表示", None, None, "続けますか？"], "texts of the message boxes in order")
    checks.equal(seen[0].title if seen else None, "試験", "title of the first box")
    checks.equal(seen[1].text_of(1000) if len(seen) > 1 else None, "ただいま、処理中です。",
                 "text of the dialog that stopped pumping messages")
    checks.equal([(c["id"], c["text"]) for c in seen[2].controls] if len(seen) > 2 else None,
                 [(1000, "ダイアログの本文\n二行目"), (1, "解凍"), (2, "中止")], "controls of the modal dialog")
    checks.true(shot.is_file() and shot.stat().st_size > 0, "the screenshot was saved")


run_scenario("driver_selftest", body)
