#!/usr/bin/env python3
# The body of bench/install_speed.sh (see there). Prints figures; it never
# passes or fails on them. Uses the end-to-end harness for Wine and the driver.
"""Install speed under Wine, side by side in one run: our installer (packed and
stored, no pause after each file), NSIS installers (zlib, lzma, solid lzma,
silent) and Wine's own copy, on one big file and on a tree of game data.

The machine is shared with other work, so the candidates run in alternating
rounds (each round runs every candidate once, in an order that turns from round
to round) and each candidate's best round counts: a figure timed minutes after
its baseline would not make a ratio. Every install is compared byte for byte
with its source."""
import argparse
import filecmp
import os
import random
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/e2e"))

WORK = ROOT / "out/bench"
os.environ.update(
    E2E_SOURCE_DIR=str(ROOT), E2E_WORK_DIR=str(WORK / "work"), E2E_PREFIX_TEMPLATE=str(WORK / "prefix-template"),
    E2E_LOCPATH=str(ROOT / "out/locale"), E2E_WIN32_DIR=os.environ.get("E2E_WIN32_DIR", str(ROOT / "build/win32")),
    E2E_PACK=os.environ.get("E2E_PACK", str(ROOT / "build/release/tools/pack/pack")))

from harness.config import Config  # noqa: E402
from harness.driver_run import Dialog, run_driver  # noqa: E402
from harness.installer_scenario import InstallerScenario  # noqa: E402
from harness.pack_tool import manifest_text, pack_build  # noqa: E402
from harness.package_layout import PackageLayout  # noqa: E402
from harness.wine_session import WineSession, windows_path  # noqa: E402

MB = 1_000_000
MiB = 2**20
DATA_BYTES = 210 * MB
SOURCE_FOLDERS = ("/usr/lib/x86_64-linux-gnu", "/usr/lib/gcc", "/usr/share/doc", "/usr/bin", "/usr/lib/i386-linux-gnu",
                  "/usr/share")
GAME_DATA = Path("/usr/share/games/supertux2")  # Debian's supertux-data
INSTALL_DIR = "C:\\Program Files\\Bench\\"  # ours, chosen in the folder dialog
OTHERS_DIR = "C:\\bench"  # NSIS's /D= folders and the copies' targets, one below it per candidate
RUN_TIMEOUT_S = 1800


# Payloads ------------------------------------------------------------------------------------------------------------
class Payload:
    """What is installed: (install name with '/', source file) pairs, and where
    a tree's files come from (None for one file)."""

    def __init__(self, key, label, files, tree=None):
        self.key = key
        self.label = label
        self.files = files
        self.tree = tree
        self.bytes = sum(source.stat().st_size for _, source in files)
        # Every folder an install creates, those holding only folders included.
        self.folders = len({"/".join(name.split("/")[:depth]) for name, _ in files
                            for depth in range(1, name.count("/") + 1)})

    def signature(self):
        return f"{len(self.files)} files, {self.bytes} bytes"


def real_files_blob(path):
    """More than DATA_BYTES of real files (libraries, programs, documents),
    concatenated in a fixed order: data that compresses the way games' files do."""
    if path.is_file() and path.stat().st_size >= DATA_BYTES:
        return path
    path.parent.mkdir(parents=True, exist_ok=True)
    written = 0
    with open(path.with_suffix(".partial"), "wb") as out:
        for folder in SOURCE_FOLDERS:
            for dirpath, dirnames, filenames in os.walk(folder):
                dirnames.sort()
                for name in sorted(filenames):
                    file = Path(dirpath) / name
                    if file.is_symlink() or not file.is_file():
                        continue
                    try:
                        out.write(file.read_bytes())
                    except OSError:
                        continue
                    written = out.tell()
                    if written >= DATA_BYTES:
                        break
                if written >= DATA_BYTES:
                    break
            if written >= DATA_BYTES:
                break
    if written < DATA_BYTES:
        raise RuntimeError(f"only {written} bytes of files found under {SOURCE_FOLDERS}")
    path.with_suffix(".partial").rename(path)
    return path


def copied_game_data(target):
    """The installed game's data folder, links followed, copied once."""
    done = target.with_name(target.name + ".complete")
    if not done.is_file():
        shutil.rmtree(target, ignore_errors=True)
        subprocess.run(["cp", "-rL", str(GAME_DATA), str(target)], check=True)
        done.write_text(str(GAME_DATA) + "\n")
    return target


WORDS = ("the level sprite tile music sound enemy jump coin bonus block world map script player speed gravity "
         "solid image action left right up down walk stand fall hurt badguy powerup castle forest ice snow fire "
         "water secret path spawn door key boss credits menu option volume language string translation").split()


def generated_game_data(target, files=4000, folders=240, total=250 * MB):
    """A tree shaped like a game's data, made once from a fixed seed: many small
    files and a few of several MB, in nested folders; media that barely
    compress (random bytes) beside text that does."""
    done = target.with_name(target.name + ".complete")
    if done.is_file():
        return target
    shutil.rmtree(target, ignore_errors=True)
    rng = random.Random(14)
    dirs = [Path(".")]
    for number in range(folders):
        dirs.append(rng.choice(dirs[: 1 + len(dirs) // 2]) / f"dir{number:03d}")
    # Sizes: log-uniform from 100 bytes to 200 KB for most files, a few media
    # files of 1 to 16 MB; then the big ones are scaled to reach the total.
    small = [int(10 ** rng.uniform(2, 5.3)) for _ in range(files - files // 40)]
    big = [int(10 ** rng.uniform(6, 7.2)) for _ in range(files // 40)]
    scale = max(0.1, (total - sum(small)) / sum(big))
    sizes = small + [int(s * scale) for s in big]
    rng.shuffle(sizes)
    text = " ".join(rng.choice(WORDS) for _ in range(400_000)).encode() + b"\n"
    for number, size in enumerate(sizes):
        is_text = size < 2 * MB and rng.random() < 0.4
        path = target / rng.choice(dirs) / f"file{number:04d}.{'txt' if is_text else 'dat'}"
        path.parent.mkdir(parents=True, exist_ok=True)
        if is_text:
            start = rng.randrange(len(text) - min(size, len(text) - 1))
            data = (text[start:] + text)[:size]
        else:
            data = rng.randbytes(size)
        path.write_bytes(data)
    done.write_text("generated\n")
    return target


def tree_payload(root, label):
    files = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames.sort()
        for name in sorted(filenames):
            path = Path(dirpath) / name
            files.append((path.relative_to(root).as_posix(), path))
    return Payload("tree", label, files, tree=root)


def payloads(arguments):
    chosen = []
    if arguments.payload in ("big", "both"):
        blob = real_files_blob(WORK / "data/real_files.bin")
        chosen.append(Payload("big", f"one {blob.stat().st_size / MB:.1f} MB file of real files",
                              [("Data/real_files.bin", blob)]))
    if arguments.payload in ("tree", "both"):
        if GAME_DATA.is_dir() and not arguments.generated_tree:
            root = copied_game_data(WORK / "data/game_data")
            payload = tree_payload(root, "a real game's data (supertux-data)")
        else:
            root = generated_game_data(WORK / "data/generated_game_data")
            payload = tree_payload(root, "a generated tree shaped like a game's data")
        payload.label += f": {len(payload.files):,} files in {payload.folders} folders, {payload.bytes / MB:.1f} MB"
        chosen.append(payload)
    return chosen


def differences(payload, installed_root):
    """Install names whose installed file is missing or differs from its source."""
    wrong = []
    for name, source in payload.files:
        installed = installed_root / name
        if not installed.is_file() or not filecmp.cmp(source, installed, shallow=False):
            wrong.append(name)
    return wrong


# Measuring -----------------------------------------------------------------------------------------------------------
class ProcessWatch:
    """Samples VmHWM and the CPU time (user and system, all threads) of the
    Linux process that runs a given Windows program."""

    def __init__(self, program_name):
        self.program_name = program_name.encode()
        self.peak_kib = 0
        self.cpu_s = 0.0
        self._ticks = os.sysconf("SC_CLK_TCK")
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._sample, daemon=True)
        self._thread.start()

    def _sample(self):
        while not self._stop.is_set():
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    # Wine shows a Windows program's path as the process's argv[0].
                    argv0 = Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0", 1)[0]
                    if not argv0.endswith(b"\\" + self.program_name):
                        continue
                    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
                        if line.startswith("VmHWM:"):
                            self.peak_kib = max(self.peak_kib, int(line.split()[1]))
                    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
                    self.cpu_s = max(self.cpu_s, (int(fields[11]) + int(fields[12])) / self._ticks)
                except OSError:
                    continue
            time.sleep(0.05)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peak_kib, self.cpu_s


def fresh_folder(path):
    subprocess.run(["rm", "-rf", str(path)], check=True)
    path.mkdir(parents=True)
    return path


def wine_seconds(session, *command):
    started = time.monotonic()
    session.wine(*command, timeout=RUN_TIMEOUT_S)
    return time.monotonic() - started


class Result:
    def __init__(self, seconds, installed_root, peak_kib=0, cpu_s=0.0):
        self.seconds = seconds
        self.installed_root = installed_root
        self.peak_kib = peak_kib
        self.cpu_s = cpu_s


# Candidates ----------------------------------------------------------------------------------------------------------
class Ours:
    """Our installer through its dialogs: from the click on the main dialog's
    button to the final message (156). entryPause = 0: no pause after each file."""

    def __init__(self, key, title, compression):
        self.key, self.title, self.compression = key, title, compression
        self.program = {}
        self.image = {}

    def build(self, session, scenario, payload):
        name = f"{payload.key}-{self.key}"
        if payload.tree is not None:
            files = [{"folder": str(payload.tree)}]
        else:
            files = [{"source": str(source), "name": entry} for entry, source in payload.files]
        header = {"title": "Install speed", "information": payload.label[:100],
                  "defaultInstallDir": "CSIDL_PROGRAM_FILES\\Bench"}
        manifest = session.dir / f"{name}.toml"
        manifest.write_text("entryPause = 0\n" + manifest_text(scenario.code_page, compression=self.compression,
                                                                 header=header, files=files), encoding="utf-8")
        started = time.monotonic()
        built = pack_build(session.config, manifest, session.dir / f"{name}.exe")
        build_s = time.monotonic() - started
        self.program[payload.key] = scenario.place(built, name)
        self.image[payload.key] = built
        return built, build_s

    def run(self, session, scenario, payload, tag):
        name = f"{payload.key}-{self.key}"
        return run_ours(session, scenario, self.program[payload.key], f"{name}.exe", f"{name}-{tag}")


def run_ours(session, scenario, program, program_name, run_name):
    folder = fresh_folder(session.drive_c(INSTALL_DIR))
    watch = ProcessWatch(program_name)
    steps = scenario.folder_choice_steps(INSTALL_DIR) + [
        ("window", 60000, scenario.messages[155]), ("press", "IDOK"),
        ("window", RUN_TIMEOUT_S * 1000, scenario.messages[156]), ("press", "IDOK"), ("exit", 60000)]
    transcript = run_driver(session, program, steps, name=run_name, timeout=RUN_TIMEOUT_S + 120)
    peak, cpu_s = watch.stop()
    if transcript.failure() or transcript.returncode != 0:
        raise RuntimeError(f"the {run_name} install did not complete:\n" + "\n".join(transcript.raw[-10:]))
    main = scenario.main_dialog(transcript)
    click = [e["ms"] for e in transcript.events if e["event"] == "press" and e["hwnd"] == main.hwnd][0]
    done = [e["ms"] for e in transcript.events
            if e["event"] == "dialog" and Dialog(e).box_text() == scenario.messages[156]][0]
    return Result((done - click) / 1000.0, folder, peak, cpu_s)


NSIS_COMPRESSORS = {"nsis-zlib": "zlib", "nsis-lzma": "lzma", "nsis-solid-lzma": "/SOLID lzma"}


class Nsis:
    """An NSIS installer made by makensis, installed silently (/S, /D= for the
    folder): the run's wall time less that of an NSIS installer of one small
    file (the start of a program under Wine and of NSIS). Built once per payload
    and kept in out/bench/nsis while the payload and the script stay the same."""

    def __init__(self, key, title):
        self.key, self.title = key, title
        self.image = {}

    def build(self, session, scenario, payload):
        folder = WORK / "nsis"
        folder.mkdir(parents=True, exist_ok=True)
        image = folder / f"{payload.key}-{self.key}.exe"
        stamp = image.with_suffix(".source")
        self.image[payload.key] = image
        if payload.tree is not None:
            body = f'  SetOutPath "$INSTDIR"\n  File /r "{payload.tree}/*"\n'
        else:
            body = "".join(f'  SetOutPath "$INSTDIR\\{entry.rsplit("/", 1)[0].replace("/", chr(92))}"\n'
                           f'  File "/oname={entry.rsplit("/", 1)[-1]}" "{source}"\n' for entry, source in payload.files)
        text = (f'Unicode true\nSetCompressor /FINAL {NSIS_COMPRESSORS[self.key]}\nName "Bench"\n'
                f'OutFile "{image}"\nInstallDir "{OTHERS_DIR}\\nsis"\nRequestExecutionLevel user\n'
                f'Section\n{body}SectionEnd\n')
        if image.is_file() and stamp.is_file() and stamp.read_text() == payload.signature() + "\n" + text:
            return image, None
        script = folder / f"{payload.key}-{self.key}.nsi"
        script.write_text(text, encoding="utf-8")
        stamp.unlink(missing_ok=True)
        started = time.monotonic()
        subprocess.run(["makensis", "-V1", str(script)], check=True)
        build_s = time.monotonic() - started
        stamp.write_text(payload.signature() + "\n" + text)
        return image, build_s

    def run(self, session, scenario, payload, tag):
        target = f"{OTHERS_DIR}\\{self.key}"
        folder = session.drive_c(target)
        subprocess.run(["rm", "-rf", str(folder)], check=True)
        seconds = wine_seconds(session, windows_path(self.image[payload.key]), "/S", f"/D={target}")
        return Result(seconds - session.start_costs["nsis"], folder)


class WineCopy:
    """Wine's own copy of the source: `cmd /c copy` of one file, `xcopy` of a
    tree; wall time less that of the same command on one small file."""
    key, title = "copy", "Wine copy"

    def build(self, session, scenario, payload):
        return None, None

    def run(self, session, scenario, payload, tag):
        target = f"{OTHERS_DIR}\\copy"
        folder = fresh_folder(session.drive_c(target))
        if payload.tree is not None:
            command = ["xcopy", windows_path(payload.tree), target, "/E", "/I", "/Q", "/Y"]
        else:
            (entry, source), = payload.files
            (folder / entry).parent.mkdir(parents=True, exist_ok=True)
            command = ["cmd", "/c", "copy", "/b", windows_path(source), f"{target}\\{entry.replace('/', chr(92))}"]
        seconds = wine_seconds(session, *command)
        return Result(seconds - session.start_costs["xcopy" if payload.tree is not None else "copy"], folder)


def start_costs(session, tiny_nsis, small):
    """What the NSIS runs and the copies cost without their payload: each
    command on one small file, best of three."""
    tiny_tree = small.parent / "small-tree"
    tiny_tree.mkdir(exist_ok=True)
    shutil.copyfile(small, tiny_tree / small.name)
    target = f"{OTHERS_DIR}\\small"
    commands = {"nsis": [windows_path(tiny_nsis), "/S", f"/D={target}"],
                "copy": ["cmd", "/c", "copy", "/b", windows_path(small), f"{target}\\{small.name}"],
                "xcopy": ["xcopy", windows_path(tiny_tree), target, "/E", "/I", "/Q", "/Y"]}
    costs = {}
    for name, command in commands.items():
        times = []
        for _ in range(3):
            fresh_folder(session.drive_c(target))
            times.append(wine_seconds(session, *command))
        costs[name] = min(times)
    return costs


CANDIDATES = [Ours("packed", "ours packed", "normal"), Ours("stored", "ours stored", "store"),
              Nsis("nsis-zlib", "NSIS zlib"), Nsis("nsis-lzma", "NSIS lzma"),
              Nsis("nsis-solid-lzma", "NSIS solid lzma"), WineCopy()]


# The run -------------------------------------------------------------------------------------------------------------
def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=3, help="alternating rounds; each candidate's best counts")
    parser.add_argument("--quick", action="store_true", help="one round only")
    parser.add_argument("--payload", choices=("big", "tree", "both"), default="both")
    parser.add_argument("--generated-tree", action="store_true",
                        help="the generated tree even when the game's data is installed")
    return parser.parse_args()


def seconds_cell(seconds, ours):
    return f"{seconds:.2f} s" if ours is None else f"{seconds:.2f} s ({seconds / ours:.2f}×)"


def main():
    arguments = parse_arguments()
    rounds = 1 if arguments.quick else max(1, arguments.rounds)
    config = Config()
    if not (config.template / "system.reg").is_file():
        subprocess.run([sys.executable, str(ROOT / "tests/e2e/make_prefix_template.py")], check=True)
    (WORK / "data").mkdir(parents=True, exist_ok=True)
    chosen = payloads(arguments)
    small = WORK / "data/small.txt"
    small.write_bytes(b"one small file\r\n" * 64)

    print("Install speed under Wine, every candidate in each of "
          f"{rounds} alternating round{'s' if rounds > 1 else ''}, best round counts")
    for payload in chosen:
        print(f"  {payload.key}: {payload.label}")
    best = {}
    wrong = []
    peaks = {}
    with WineSession(config, "install_speed") as session:
        scenario = InstallerScenario(session, checks=None)
        print("building:")
        for payload in chosen:
            for candidate in CANDIDATES:
                image, build_s = candidate.build(session, scenario, payload)
                if image is not None:
                    how = "kept from an earlier run" if build_s is None else f"built in {build_s:.1f} s"
                    print(f"  {payload.key} {candidate.title}: {image.stat().st_size / MB:.1f} MB, {how}")
        small_program = Ours("small", "one small file", "normal")
        small_payload = Payload("small", "one small file", [("small.txt", small)])
        small_program.build(session, scenario, small_payload)
        tiny_nsis, _ = Nsis("nsis-zlib", "NSIS zlib").build(session, scenario, small_payload)

        for round_number in range(rounds):
            session.start_costs = start_costs(session, tiny_nsis, small)
            line = [f"round {round_number + 1}: one small file: " +
                    ", ".join(f"{name} {seconds:.2f} s" for name, seconds in session.start_costs.items())]
            result = small_program.run(session, scenario, small_payload, f"r{round_number}")
            peaks["small"] = max(peaks.get("small", 0), result.peak_kib)
            best["small"] = min(best.get("small", 1e9), result.seconds)
            for payload in chosen:
                turn = round_number % len(CANDIDATES)
                for candidate in CANDIDATES[turn:] + CANDIDATES[:turn]:
                    result = candidate.run(session, scenario, payload, f"r{round_number}")
                    bad = differences(payload, result.installed_root)
                    if bad:
                        wrong.append(f"{payload.key} {candidate.title}, round {round_number + 1}: "
                                     f"{len(bad)} files differ or are missing, first {bad[0]}")
                    key = (payload.key, candidate.key)
                    best[key] = min(best.get(key, 1e9), result.seconds)
                    if result.peak_kib:
                        peaks[key] = max(peaks.get(key, 0), result.peak_kib)
                    line.append(f"{payload.key} {candidate.key} {result.seconds:.2f} s")
                    subprocess.run(["rm", "-rf", str(result.installed_root)], check=True)
            print(",  ".join(line), flush=True)
        layouts = {p.key: PackageLayout(CANDIDATES[0].image[p.key].read_bytes()) for p in chosen}

    print()
    print("| payload | " + " | ".join(c.title for c in CANDIDATES) + " |")
    print("|---" * (len(CANDIDATES) + 1) + "|")
    for payload in chosen:
        ours = best[(payload.key, "packed")]
        cells = [seconds_cell(best[(payload.key, c.key)], None if c.key == "packed" else ours) for c in CANDIDATES]
        if payload.tree is not None:
            cells[-1] += " (xcopy)"
        print(f"| {payload.label} | " + " | ".join(cells) + " |")
    print("(x): that candidate's time over ours packed. Ours: click to the final message, no pause after each "
          "file; NSIS and copy: the run less that of the same command on one small file.")
    print(f"every install identical to its source, byte for byte: {'yes' if not wrong else 'NO'}")
    for line in wrong:
        print(f"  {line}")

    print()
    for payload in chosen:
        ours = best[(payload.key, "packed")]
        stored = best[(payload.key, "stored")]
        copy = best[(payload.key, "copy")]
        zlib = best[(payload.key, "nsis-zlib")]
        print(f"{payload.key}: ours packed / NSIS zlib {ours / zlib:.2f}, / copy {ours / copy:.2f}; "
              f"ours stored / copy {stored / copy:.2f}; per file: ours packed "
              f"{1000 * ours / len(payload.files):.2f} ms, copy {1000 * copy / len(payload.files):.2f} ms")
    print(f"one small file: {best['small']:.2f} s from the click to the final message (the fixed cost of a run)")

    print()
    for payload in chosen:
        chunks = [c for e in layouts[payload.key].entries for c in e.chunks]
        largest = max(max(c.unpacked_size, c.stored_size) for c in chunks)
        peak = peaks[(payload.key, "packed")]
        extra = (peak - peaks["small"]) * 1024
        print(f"peak memory (VmHWM), {payload.key} packed: {peak / 1024:.1f} MiB, one small file "
              f"{peaks['small'] / 1024:.1f} MiB: {extra / MiB:.1f} MiB more, {extra / largest:.1f}× the largest "
              f"chunk ({largest / MiB:.2f} MiB, {len(chunks)} chunks)")


if __name__ == "__main__":
    main()
