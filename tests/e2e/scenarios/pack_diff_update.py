#!/usr/bin/env python3
# An update made by `pack diff` from two versions of the sample update: the
# sample as it is (1.1) is installed over the sample game, a second version
# (1.2) changes, adds and drops files, and the installer built from
# `pack diff 1.1 1.2` holds exactly the new and changed files. Run over 1.1,
# it leaves the game folder as 1.2 has it, byte for byte; the dropped file
# stays, as the package format cannot delete, and pack diff says so.
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import InstallerScenario  # noqa: E402
from harness.package_layout import PackageLayout  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

GAME_DIR = "C:\\Program Files\\SampleWorks\\サンプルゲーム\\"
TITLE = "サンプルゲーム 更新プログラム 1.1"
REGISTRY = """REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\SampleGame]
"DisplayName"="サンプルゲーム"
"UninstallString"="{g}uninstall.exe"

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\sample.exe]
@="{g}sample.exe"
"Path"="{g}"
""".format(g=GAME_DIR.replace("\\", "\\\\"))
LIST_FILE = "addfiles.dat"  # the game's own list, rewritten by every install


def make_second_version(first, second):
    """1.2: a changed readme and history, a new map, map01 dropped, the rest as in 1.1."""
    shutil.copytree(first, second)
    (second / "files/readme.txt").write_bytes((first / "files/readme.txt").read_bytes() + "1.2 の変更点\r\n".encode())
    (second / "files/data/maps/map02.txt").write_bytes(b"map 02\r\n" * 200)
    (second / "extras/更新履歴.txt").write_bytes("1.2: 新しいマップ\r\n".encode() +
                                               (first / "extras/更新履歴.txt").read_bytes())
    (second / "files/data/maps/map01.txt").unlink()


def installed_tree(version):
    """What the sample manifest installs from a version's folder, by path."""
    files = version / "files"
    tree = {p.relative_to(files).as_posix(): p.read_bytes() for p in files.rglob("*") if p.is_file()}
    tree["docs/更新履歴.txt"] = (version / "extras/更新履歴.txt").read_bytes()
    return tree


def pack(config, *arguments):
    return subprocess.run([str(config.pack_tool()), *map(str, arguments)], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)


def body(checks):
    config = Config()
    with WineSession(config, "pack_diff_update") as session:
        scenario = InstallerScenario(session, checks)
        first, second = session.dir / "1.1", session.dir / "1.2"
        shutil.copytree(config.source_dir / "examples/sample-update", first)
        make_second_version(first, second)

        game = session.drive_c(GAME_DIR)
        (game / "save").mkdir(parents=True)
        (game / "sample.exe").write_bytes(b"MZ sample game 1.0\r\n")
        (game / LIST_FILE).write_bytes(f"{GAME_DIR}sample.exe\r\n".encode("cp932"))
        session.reg_import(REGISTRY)

        built = pack(config, "build", first / "manifest.toml", "--stub", config.installer_stub(), "-o",
                     session.dir / "full.exe")
        if not checks.equal(built.returncode, 0, f"pack build of 1.1: {built.stderr.decode()}"):
            return
        transcript = scenario.run(scenario.place(session.dir / "full.exe", "full"),
                                  scenario.install_steps(TITLE, 7), name="full")
        scenario.expect_completed(transcript)
        before = file_tree.snapshot(game)

        manifest = session.dir / "update.toml"
        diff = pack(config, "diff", first / "manifest.toml", second / "manifest.toml", "-o", manifest)
        checks.equal(diff.returncode, 0, f"pack diff: {diff.stderr.decode()}")
        checks.equal(diff.stdout.decode().split(": ", 1)[-1].strip(), "1 new, 2 changed, 4 unchanged, 1 removed",
                     "pack diff's summary")
        checks.true("data/maps/map01.txt" in diff.stderr.decode() and "cannot delete" in diff.stderr.decode(),
                    f"pack diff says the dropped file stays: {diff.stderr.decode()!r}")
        built = pack(config, "build", manifest, "--stub", config.installer_stub(), "-o", session.dir / "update.exe")
        if not checks.equal(built.returncode, 0, f"pack build of the diff: {built.stderr.decode()}"):
            return
        names = sorted(e.name for e in PackageLayout((session.dir / "update.exe").read_bytes()).entries)
        checks.equal(names, sorted(n.encode("cp932") for n in
                                   ["data\\maps\\map02.txt", "readme.txt", "docs\\更新履歴.txt"]),
                     "the update holds exactly the new and changed files")

        transcript = scenario.run(scenario.place(session.dir / "update.exe", "update"),
                                  scenario.install_steps(TITLE, 3), name="update")
        scenario.expect_completed(transcript)
        after = file_tree.snapshot(game)

        # 1.2's files byte for byte; what 1.1 left and 1.2 does not name, as it was.
        expected = dict(before)
        expected.update(file_tree.with_folders(installed_tree(second)))
        expected[LIST_FILE] = after.get(LIST_FILE)
        checks.true(after == expected, "game folder after the update from pack diff:\n      " +
                    "\n      ".join(file_tree.describe_difference(after, expected)))
        checks.equal(after.get("data/maps/map01.txt"), (first / "files/data/maps/map01.txt").read_bytes(),
                     "the file 1.2 dropped stays from 1.1")


if __name__ == "__main__":
    run_scenario("pack_diff_update", body)
