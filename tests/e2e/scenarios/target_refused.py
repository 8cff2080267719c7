#!/usr/bin/env python3
# Packages the registry says do not fit: each shows its one message and the
# installer ends without its main dialog.
#   base-edition package, the expansion's key present below the product   151
#   expansion package, the expansion's key missing                       150
#   InstallInfo naming a folder that is gone: 137 with both bracketed paths
#   a folder found through the Uninstall entry but no product key        153
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import InstallerScenario  # noqa: E402
from harness.sample_game import GAME_DIR, install_game  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

G = GAME_DIR.replace("\\", "\\\\")
REGISTRY = f"""REGEDIT4

[HKEY_CURRENT_USER\\Software\\TestMaker\\WithExpansion\\Addons\\Expansion]
"Installed"=dword:00000001

[HKEY_CURRENT_USER\\Software\\TestMaker\\WithExpansion\\INSTALL]
"InstallInfo"="{G}game.exe*{G}vudoda.dat"

[HKEY_CURRENT_USER\\Software\\TestMaker\\BaseOnly\\INSTALL]
"InstallInfo"="{G}game.exe*{G}vudoda.dat"

[HKEY_CURRENT_USER\\Software\\TestMaker\\Moved\\INSTALL]
"InstallInfo"="C:\\\\Games\\\\旧ソフト\\\\game.exe*C:\\\\Games\\\\旧ソフト\\\\vudoda.dat"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orphan]
"UninstallString"="{G}uninst.exe*{G}vudoda.dat"
"""


def cases(messages):
    return [
        ("base_update", {"productKeyName": "WithExpansion", "editionKeyName": "Expansion"}, messages[151]),
        ("expansion_update", {"productKeyName": "BaseOnly", "editionKeyName": "Expansion", "requiresEdition": True},
         messages[150]),
        ("moved_game", {"productKeyName": "Moved"},
         messages[137] + "[C:\\Games\\旧ソフト\\]\n[C:\\Games\\旧ソフト\\vudoda.dat]"),
        ("no_product_key", {"productKeyName": "Orphan"}, messages[153]),
    ]


def body(checks):
    config = Config()
    with WineSession(config, "target_refused") as session:
        scenario = InstallerScenario(session, checks)
        install_game(session)
        session.reg_import(REGISTRY)
        for name, fields, text in cases(scenario.messages):
            header = {"title": "対象外の更新", "information": name, "makerKeyName": "TestMaker",
                      "targetExeNames": "game.exe", **fields}
            installer = scenario.build(name, header, [{"source": "a.txt", "name": "a.txt", "data": b"a"}])
            scenario.run_to_single_box(installer, text, name)
            checks.true(not session.drive_c(GAME_DIR + "a.txt").exists(), f"{name}: nothing installed")

run_scenario("target_refused", body)
