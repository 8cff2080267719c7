# The game installed in a test prefix and the update package that the install
# scenarios apply to it: nested new folders, packed and stored chunks, a skipped
# entry, kept files, a desktop shortcut, a launch program with arguments and
# Shift-JIS names whose second byte is a backslash (ソ, 表).
import random

GAME_DIR = "C:\\Program Files\\ソフト\\ゲーム\\"
TITLE = "テストゲーム 更新プログラム 第1版"
INFORMATION = "このアップデートはテスト用です。\nマップと効果音を更新します。"
SHORTCUT = "ゲームの説明書"
LAUNCH_PROGRAM = "Tools\\launch_probe.exe"
LAUNCH_ARGUMENTS = ' /first "第二 引数"'
CHUNK_SIZE = 16384
PROBE_OUTPUT = "C:\\probe.txt"  # where the launch program writes how it was started

OLD_GAME = b"old game executable\r\n"
OLD_CONFIG = b"volume=3\r\n"


def compressible(size):
    line = "マップ データ 0123456789 ABCDEFGHIJ\r\n".encode("cp932")
    return (line * (size // len(line) + 1))[:size]


def incompressible(size, seed):
    return random.Random(seed).randbytes(size)


class SampleUpdate:
    """The files of the update (by install name) and its manifest tables."""

    def __init__(self, launch_probe_bytes, code_page="cp932"):
        self.readme = "ゲームの説明書です。\r\n".encode(code_page)
        self.files = {
            "Data\\Maps\\map01.bin": compressible(40000),
            "Data\\Sound\\se.bin": incompressible(20000, 1),
            "Readme.txt": self.readme,
            LAUNCH_PROGRAM: launch_probe_bytes,
            "表示\\ソフト.txt": "表示のテスト\r\n".encode(code_page),
            "game.exe": b"new game executable, version 2\r\n" * 10,
        }
        self.skipped = ("Data\\old.bin", incompressible(5000, 2))
        self.kept = ["save\\config.ini", "save\\new.ini"]

    def manifest_files(self):
        tables = []
        for index, (name, data) in enumerate(self.files.items()):
            table = {"source": f"f{index}.bin", "name": name.replace("\\", "/"), "data": data}
            if name == "Readme.txt":
                table["shortcut"] = SHORTCUT
            tables.append(table)
            if index == 1:  # the skipped entry and the kept ones sit between written files
                tables.append({"source": "skipped.bin", "name": self.skipped[0].replace("\\", "/"),
                               "data": self.skipped[1], "skipData": True})
                tables += [{"name": k.replace("\\", "/"), "keepWhenPresent": True} for k in self.kept]
        return tables

    def header(self, **fields):
        header = {"title": TITLE, "information": INFORMATION, "launchProgram": LAUNCH_PROGRAM,
                  "launchArguments": LAUNCH_ARGUMENTS}
        header.update(fields)
        return header

    def entry_count(self):
        return len(self.files) + 1 + len(self.kept)

    def installed_tree(self):
        """The game folder after the update, Unix-style relative paths."""
        tree = {name.replace("\\", "/"): data for name, data in self.files.items()}
        tree["save/config.ini"] = OLD_CONFIG
        tree["save/new.ini"] = b""
        return tree


def prepare_sample_update(scenario, actions=(), **header_fields):
    """Builds the sample update as C:\\dist\\update.exe (small chunks, so files
    have several), installs the game and tells the launch program where to
    report; returns the update, the installer's path and the game folder."""
    update = SampleUpdate(scenario.config.launch_probe().read_bytes())
    installer = scenario.build("update", update.header(**header_fields), update.manifest_files(), actions=actions,
                               chunk_size=CHUNK_SIZE)
    game = install_game(scenario.session)
    scenario.session.env["LAUNCH_PROBE_OUTPUT"] = PROBE_OUTPUT
    return update, installer, game


def install_game(session, directory=GAME_DIR):
    """The installed game before the update: its program and a settings file."""
    root = session.drive_c(directory)
    (root / "save").mkdir(parents=True, exist_ok=True)
    (root / "game.exe").write_bytes(OLD_GAME)
    (root / "save/config.ini").write_bytes(OLD_CONFIG)
    return root
