#!/usr/bin/env python3
# Under a Traditional Chinese system (zh_TW, code page 950) the installer shows
# its Chinese texts: message 135, the browse dialog's instruction 134, the main
# dialog's note 155 and its 解壓縮 button, message 156; a Big5 package with a
# file name whose second byte is a backslash (許, 功) lands byte for byte.
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import InstallerScenario  # noqa: E402
from harness.sample_game import compressible  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

GAME_DIR = "C:\\Program Files\\功夫遊戲\\"
TITLE = "功夫遊戲 更新程式"
INFORMATION = "這是測試用的更新。\n許多檔案將被更新。"


def body(checks):
    config = Config()
    with WineSession(config, "traditional_chinese", language="zh") as session:
        scenario = InstallerScenario(session, checks, language="zh")
        files = {"資料\\許可.txt": "許可證明\r\n".encode("cp950"), "map.bin": compressible(20000)}
        tables = [{"source": f"f{i}.bin", "name": name.replace("\\", "/"), "data": data}
                  for i, (name, data) in enumerate(files.items())]
        header = {"title": TITLE, "information": INFORMATION, "defaultInstallDir": "CSIDL_PROGRAM_FILES\\功夫遊戲"}
        installer = scenario.build("update", header, tables)
        game = session.drive_c(GAME_DIR)
        game.mkdir(parents=True)
        steps = scenario.folder_choice_steps(GAME_DIR) + scenario.install_steps(TITLE, len(files))
        transcript = scenario.run(installer, steps)

        scenario.expect_completed(transcript)
        scenario.expect_boxes(transcript, [scenario.messages[135], scenario.messages[156]])
        scenario.expect_main_dialog(transcript, TITLE, INFORMATION)
        scenario.expect_progress_dialog(transcript, TITLE, GAME_DIR)
        actual = file_tree.snapshot(game)
        expected = file_tree.with_folders({n.replace("\\", "/"): d for n, d in files.items()})
        checks.true(actual == expected, "game folder after the update:\n      " +
                    "\n      ".join(file_tree.describe_difference(actual, expected)))


run_scenario("traditional_chinese", body)
