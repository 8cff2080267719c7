#!/usr/bin/env python3
# A packed chunk of the second file is corrupt (its stream's code length no
# longer matches the chunk): messages 143, 145 with the file's name, 157; the
# first file, already written into a new folder, is removed again with that
# folder, and no shortcut or launched program is left: C: is as before.
import struct
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import WAIT_MS, InstallerScenario  # noqa: E402
from harness.package_layout import STREAM_MAGIC, PackageLayout  # noqa: E402
from harness.sample_game import GAME_DIR, compressible, install_game  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

SECOND = "Data\\second.bin"
TITLE = "壊れたチャンクの試験"


def corrupt_second_file(installer_path):
    data = bytearray(installer_path.read_bytes())
    entry = PackageLayout(bytes(data)).entry(SECOND.encode("cp932"))
    chunk = [c for c in entry.chunks if c.packed][0]
    assert data[chunk.offset:chunk.offset + 4] == STREAM_MAGIC, "the second file's chunk is no packed stream"
    code_length = struct.unpack_from("<I", data, chunk.offset + 8)[0]
    struct.pack_into("<I", data, chunk.offset + 8, code_length + 1)
    installer_path.write_bytes(bytes(data))


def body(checks):
    config = Config()
    with WineSession(config, "corrupt_chunk") as session:
        scenario = InstallerScenario(session, checks)
        header = {"title": TITLE, "information": "試験", "launchProgram": "Data\\New\\first.bin",
                  "defaultInstallDir": "CSIDL_PROGRAM_FILES\\ソフト\\ゲーム"}
        files = [{"source": "first.bin", "name": "Data/New/first.bin", "data": compressible(3000),
                  "shortcut": "最初のファイル"},
                 {"source": "second.bin", "name": "Data/second.bin", "data": compressible(30000)}]
        scenario.build("update", header, files)
        corrupt_second_file(session.dir / "update.exe")
        installer = scenario.place(session.dir / "update.exe", "update")
        install_game(session)
        before = file_tree.snapshot(session.drive_c(), skip=("windows",))
        steps = scenario.folder_choice_steps(GAME_DIR) + [
            ("window", WAIT_MS, scenario.messages[155]), ("press", "IDOK"),
            ("window", WAIT_MS, scenario.messages[143]), ("press", "IDOK"),
            ("window", WAIT_MS, scenario.messages.format(145, SECOND)), ("press", "IDOK"),
            ("window", WAIT_MS, scenario.messages[157]), ("press", "IDOK"),
            ("exit", WAIT_MS)]
        transcript = scenario.run(installer, steps)
        time.sleep(2)  # a launch, if one wrongly happened, would have started by now
        after = file_tree.snapshot(session.drive_c(), skip=("windows",))

    scenario.expect_completed(transcript)
    scenario.expect_boxes(transcript, [scenario.messages[135], scenario.messages[143],
                                       scenario.messages.format(145, SECOND), scenario.messages[157]])
    checks.true(after == before, "C: after the failed install is as before:\n      " +
                "\n      ".join(file_tree.describe_difference(after, before)))

run_scenario("corrupt_chunk", body)
