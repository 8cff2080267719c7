#!/usr/bin/env python3
# The body of bench/install_speed.sh (see there). Prints figures; it never
# passes or fails on them. Uses the end-to-end harness for Wine and the driver.
"""Install speed under Wine: a packed, a stored and a one-small-file install
against cmd's copy of the same bytes, with peak memory."""
import argparse
import os
import statistics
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
from harness.driver_run import Dialog  # noqa: E402
from harness.installer_scenario import InstallerScenario  # noqa: E402
from harness.package_layout import PackageLayout  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

MB = 1_000_000
DATA_BYTES = 210 * MB
PAUSE_S = 1.0  # the install run sleeps 1000 ms after each entry
SOURCE_FOLDERS = ("/usr/lib/x86_64-linux-gnu", "/usr/lib/gcc", "/usr/share/doc", "/usr/bin", "/usr/lib/i386-linux-gnu",
                  "/usr/share")
INSTALL_DIR = "C:\\Program Files\\Bench\\"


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


class ProcessWatch:
    """Samples VmHWM and the CPU time (user and system, all threads) of the
    Linux process that runs a given Windows program. CPU time varies less than
    wall time on a machine shared with other work."""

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


def build(scenario, session, name, source, entry_name, compression=None):
    """Packs one entry into an installer; returns its path."""
    header = {"title": "Install speed", "information": name,
              "defaultInstallDir": "CSIDL_PROGRAM_FILES\\Bench"}
    started = time.monotonic()
    installer = scenario.build(name, header, [{"source": str(source), "name": entry_name}], compression=compression)
    print(f"  {name}: pack build {time.monotonic() - started:.1f} s, "
          f"installer {(session.dir / f'{name}.exe').stat().st_size / MB:.1f} MB")
    return installer


def install_once(scenario, session, name, installer, entry_name):
    """Installs one entry; returns (seconds from the click to message 156, peak KiB, CPU seconds, installed path)."""
    folder = session.drive_c(INSTALL_DIR)
    subprocess.run(["rm", "-rf", str(folder)], check=True)
    folder.mkdir(parents=True)
    watch = ProcessWatch(f"{name}.exe")
    steps = scenario.folder_choice_steps(INSTALL_DIR) + [
        ("window", 60000, scenario.messages[155]), ("press", "IDOK"),
        ("window", 900000, scenario.messages[156]), ("press", "IDOK"), ("exit", 60000)]
    transcript = scenario.run(installer, steps, name=name)
    peak, cpu_s = watch.stop()
    if transcript.failure() or transcript.returncode != 0:
        raise RuntimeError(f"the {name} install did not complete:\n" + "\n".join(transcript.raw[-10:]))
    main = scenario.main_dialog(transcript)
    click = [e["ms"] for e in transcript.events if e["event"] == "press" and e["hwnd"] == main.hwnd][0]
    done = [e["ms"] for e in transcript.events
            if e["event"] == "dialog" and Dialog(e).box_text() == scenario.messages[156]][0]
    return (done - click) / 1000.0, peak, cpu_s, folder / entry_name


def install(scenario, session, name, source, entry_name, runs, compression=None):
    """Builds the installer once and runs it `runs` times (the machine may be
    shared): returns the shortest time, the highest peak, the least CPU time
    of the whole process (start-up and dialogs included) and the installed path."""
    installer = build(scenario, session, name, source, entry_name, compression)
    results = [install_once(scenario, session, name, installer, entry_name) for _ in range(runs)]
    print(f"  {name}: " + ", ".join(f"{seconds:.2f} s ({cpu_s:.2f} s CPU)" for seconds, _, cpu_s, _ in results))
    return min(r[0] for r in results), max(r[1] for r in results), min(r[2] for r in results), results[-1][3]


def wine_seconds(session, *command):
    started = time.monotonic()
    session.wine(*command, timeout=900)
    return time.monotonic() - started


def copy_baseline(session, source):
    """Seconds Wine's cmd takes to copy the bytes, less its start-up (a cmd /c rem)."""
    folder = session.drive_c("C:\\copy")
    folder.mkdir(exist_ok=True)
    subprocess.run(["cp", str(source), str(folder / "source.bin")], check=True)
    overhead = statistics.median(wine_seconds(session, "cmd", "/c", "rem") for _ in range(3))
    times = []
    for _ in range(2):
        (folder / "copy.bin").unlink(missing_ok=True)
        times.append(wine_seconds(session, "cmd", "/c", "copy", "/b", "C:\\copy\\source.bin", "C:\\copy\\copy.bin"))
    return min(times) - overhead, overhead


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runs", type=int, default=1, help="installs of each package; the shortest time counts")
    parser.add_argument("--packed-only", action="store_true",
                        help="only the packed install: no stored, small-file or copy baselines")
    return parser.parse_args()


def main():
    arguments = parse_arguments()
    runs = max(1, arguments.runs)
    config = Config()
    if not (config.template / "system.reg").is_file():
        subprocess.run([sys.executable, str(ROOT / "tests/e2e/make_prefix_template.py")], check=True)
    blob = real_files_blob(WORK / "data/real_files.bin")
    small = WORK / "data/small.txt"
    small.write_bytes(b"one small file\r\n" * 64)
    size = blob.stat().st_size

    print(f"Install speed: one entry of {size / MB:.1f} MB of real files (libraries, programs, documents)")
    with WineSession(config, "install_speed") as session:
        scenario = InstallerScenario(session, checks=None)
        seconds, peak_big, cpu_big, installed = install(scenario, session, "bench-big", blob, "Data/real_files.bin",
                                                        runs)
        same = subprocess.run(["cmp", "-s", str(blob), str(installed)]).returncode == 0
        if arguments.packed_only:
            print(f"  installed file identical to the source: {'yes' if same else 'NO'}")
            print(f"  installer: {seconds - PAUSE_S:.2f} s  {size / MB / (seconds - PAUSE_S):.1f} MB/s, "
                  f"process CPU {cpu_big:.2f} s, peak memory {peak_big / 1024:.1f} MiB")
            return
        stored_s, _, cpu_stored, _ = install(scenario, session, "bench-stored", blob, "Data/real_files.bin", runs,
                                 compression="store")
        small_s, peak_small, cpu_small, _ = install(scenario, session, "bench-small", small, "small.txt", runs)
        copy_s, overhead = copy_baseline(session, blob)
        layout = PackageLayout((session.dir / "bench-big.exe").read_bytes())

    chunks = [c for e in layout.entries for c in e.chunks]
    largest = max(max(c.unpacked_size, c.stored_size) for c in chunks)
    stored = sum(c.stored_size for c in chunks)
    install_s = seconds - PAUSE_S
    print(f"  package: {len(chunks)} chunks, {stored / MB:.1f} MB stored "
          f"({100.0 * stored / size:.0f}% of the data), largest chunk {largest / 2**20:.2f} MiB")
    print(f"  installed file identical to the source: {'yes' if same else 'NO'}")
    print()
    print(f"  installer:  {install_s:7.2f} s  {size / MB / install_s:7.1f} MB/s"
          f"   (click to message 156: {seconds:.2f} s, less the 1.00 s pause)")
    print(f"  stored:     {stored_s - PAUSE_S:7.2f} s  {size / MB / (stored_s - PAUSE_S):7.1f} MB/s"
          f"   (the same bytes packed with --level store: no decoding)")
    print(f"  cmd copy:   {copy_s:7.2f} s  {size / MB / copy_s:7.1f} MB/s"
          f"   (less {overhead:.2f} s of cmd start-up)")
    print(f"  installer / copy: {install_s / copy_s:.2f}x   (goal: within 1.5x)")
    fixed = small_s - PAUSE_S
    stream_s = seconds - small_s
    print(f"  one small file: {fixed:.2f} s from the click to message 156, pause left out: the fixed cost of a run")
    print(f"  installer less that fixed cost: {stream_s:.2f} s  {size / MB / stream_s:.1f} MB/s, "
          f"{stream_s / copy_s:.2f}x the copy")
    print(f"  process CPU time (user + system, start-up included): packed {cpu_big:.2f} s, "
          f"stored {cpu_stored:.2f} s, one small file {cpu_small:.2f} s")
    print()
    extra = peak_big - peak_small
    print(f"  peak memory (VmHWM): {peak_big / 1024:.1f} MiB with the big package, "
          f"{peak_small / 1024:.1f} MiB with one small file")
    print(f"  difference: {extra / 1024:.1f} MiB; three times the largest chunk: {3 * largest / 2**20:.1f} MiB"
          f"   (goal: below)")


if __name__ == "__main__":
    main()
