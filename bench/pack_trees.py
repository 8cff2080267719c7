#!/usr/bin/env python3
# Figures for `pack build` on whole trees, never pass/fail: a real game tree
# with links, peak memory on a tree of about 1 GB, time against the number of
# files, and -j1 against -j2. With --baseline PATH (an earlier pack binary)
# the same runs are made with it, side by side.
"""Usage: bench/pack_trees.py [--pack PATH] [--baseline PATH] [--stub PATH]
                              {real,memory,scale,threads,all} [--rounds N]"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
WORK = ROOT / "out/bench/pack-trees"
REAL_TREE = Path("/usr/share/games/supertux2")
REAL_PACKAGE = "supertux-data"  # a distribution's game data: 4,000 files, 240 MB, links to shared fonts
MiB = 1 << 20


def run_build(pack, manifest, stub, output, threads=None, level=None):
    """One build under /usr/bin/time: (wall s, CPU s, peak RSS MiB, stdout)."""
    command = ["/usr/bin/time", "-f", "TIME %e %U %S %M", str(pack), "-q", "build", str(manifest), "--stub", str(stub),
               "-o", str(output)]
    if threads:
        command += ["-j", str(threads)]
    if level:
        command += ["--level", level]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    times = re.search(r"TIME ([\d.]+) ([\d.]+) ([\d.]+) (\d+)", result.stderr)
    if result.returncode != 0 or not times:
        errors = [line for line in result.stderr.splitlines() if not line.startswith(("TIME", "pack: note"))]
        return None, "\n".join(errors) or result.stderr
    wall, user, system, rss = times.groups()
    return (float(wall), float(user) + float(system), int(rss) / 1024), result.stdout.strip()


def write_manifest(folder, tree, extra=""):
    manifest = folder / "manifest.toml"
    manifest.write_text(f'[header]\ntitle = "bench"\n[[files]]\nfolder = "{tree}"\n{extra}')
    return manifest


def ensure_real_tree():
    if REAL_TREE.is_dir():
        return True
    print(f"installing {REAL_PACKAGE} for a real game tree")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-q", "--no-install-recommends", REAL_PACKAGE], env=env)
    return REAL_TREE.is_dir()


def tree_summary(tree):
    files = links = outside = 0
    size = 0
    for folder, dirs, names in os.walk(tree, followlinks=True):
        for name in names + dirs:
            path = Path(folder) / name
            if path.is_symlink():
                links += 1
                if not str(path.resolve()).startswith(str(tree.resolve())):
                    outside += 1
        for name in names:
            files += 1
            size += (Path(folder) / name).stat().st_size
    return files, size, links, outside


def bench_real(args):
    print("\n== a real game tree, packed in place ==")
    if not ensure_real_tree():
        print(f"no {REAL_TREE}: skipped")
        return
    files, size, links, outside = tree_summary(REAL_TREE)
    print(f"{REAL_TREE}: {files} files, {size / MiB:.1f} MiB, {links} links ({outside} leading outside the tree)")
    folder = Path(tempfile.mkdtemp(dir=WORK))
    manifest = write_manifest(folder, REAL_TREE)
    for name, pack in tools(args):
        figures, text = run_build(pack, manifest, args.stub, folder / f"{name}.exe")
        print(f"{name:>9}: " + (f"{figures[0]:.2f} s wall, {figures[1]:.2f} s CPU, {figures[2]:.0f} MiB peak; {text}"
                                if figures else f"refused: {text}"))
    extracted = folder / "extracted"
    subprocess.run([str(args.pack), "-q", "extract", str(folder / "pack.exe"), "-o", str(extracted)], check=True,
                   stdout=subprocess.DEVNULL)
    same = subprocess.run(["diff", "-r", "-q", str(REAL_TREE), str(extracted)], stdout=subprocess.PIPE, text=True)
    print("extracted tree equals the source, links read through: " + ("yes" if same.returncode == 0 else
                                                                        "NO\n" + same.stdout[:2000]))
    shutil.rmtree(folder)


def make_big_tree(tree, total_mib):
    """Files of 8 MiB, half text that packs well and half random bytes."""
    marker = tree.with_suffix(".complete")  # beside the tree: the baseline knows no exclude
    if marker.exists():
        return
    shutil.rmtree(tree, ignore_errors=True)
    tree.mkdir(parents=True)
    rng = random.Random(1)
    words = [b"map ", b"tile ", b"grass ", b"water ", b"stone ", b"tree ", b"hill ", b"\n", b"sprite ", b"level "]
    prose = b"".join(rng.choice(words) for _ in range(400_000))[:MiB]
    for i in range(total_mib // 8):
        with open(tree / f"data{i:04}.bin", "wb") as out:
            for _ in range(4):
                out.write(prose)
                out.write(os.urandom(MiB))
    marker.write_text("")


def bench_memory(args):
    print("\n== peak memory on a tree of about 1 GB (level normal, -j2) ==")
    tree = WORK / "tree-1g"
    make_big_tree(tree, 1000)
    folder = Path(tempfile.mkdtemp(dir=WORK))
    manifest = write_manifest(folder, tree)
    print(f"{'tool':>9} {'wall s':>8} {'CPU s':>8} {'peak RSS MiB':>13}  output")
    for name, pack in tools(args):
        figures, text = run_build(pack, manifest, args.stub, folder / f"{name}.exe", threads=2)
        print(f"{name:>9} {figures[0]:8.2f} {figures[1]:8.2f} {figures[2]:13.0f}  {text}" if figures else
              f"{name:>9} refused: {text}")
        (folder / f"{name}.exe").unlink(missing_ok=True)
    shutil.rmtree(folder)


def make_small_files(tree, count):
    marker = tree.with_suffix(".complete")
    if marker.exists():
        return
    shutil.rmtree(tree, ignore_errors=True)
    for i in range(count):
        sub = tree / f"d{i // 1000:03}"
        if i % 1000 == 0:
            sub.mkdir(parents=True)
        (sub / f"f{i:06}.txt").write_bytes(b"x")
    marker.write_text("")


def bench_scale(args):
    print("\n== one-byte files: time against their number (level normal) ==")
    print(f"{'files':>7} {'tool':>9} {'wall s':>8} {'CPU s':>8} {'peak RSS MiB':>13}")
    for count in (10_000, 40_000, 100_000):
        tree = WORK / f"small-{count}"
        make_small_files(tree, count)
        folder = Path(tempfile.mkdtemp(dir=WORK))
        manifest = write_manifest(folder, tree)
        for name, pack in tools(args):
            if name == "baseline" and count > args.baseline_files:
                print(f"{count:>7} {name:>9}  (skipped: above --baseline-files)")
                continue
            figures, text = run_build(pack, manifest, args.stub, folder / "out.exe")
            print(f"{count:>7} {name:>9} {figures[0]:8.2f} {figures[1]:8.2f} {figures[2]:13.0f}" if figures else
                  f"{count:>7} {name:>9} refused: {text}")
        shutil.rmtree(folder)


def bench_threads(args):
    print(f"\n== -j1 against -j2, alternating, {args.rounds} rounds each (level normal) ==")
    tree = REAL_TREE if ensure_real_tree() else WORK / "tree-1g"
    if not tree.is_dir():
        make_big_tree(tree, 1000)
    folder = Path(tempfile.mkdtemp(dir=WORK))
    manifest = write_manifest(folder, tree)
    print(f"tree: {tree}; load average before: {os.getloadavg()[0]:.2f}")
    walls = {1: [], 2: []}
    cpus = {1: [], 2: []}
    for round_number in range(args.rounds):
        for threads in (1, 2):
            figures, _ = run_build(args.pack, manifest, args.stub, folder / "out.exe", threads=threads)
            walls[threads].append(figures[0])
            cpus[threads].append(figures[1])
            print(f"round {round_number + 1} -j{threads}: {figures[0]:6.2f} s wall, {figures[1]:6.2f} s CPU, "
                  f"load {os.getloadavg()[0]:.2f}")
    for threads in (1, 2):
        w = sorted(walls[threads])
        print(f"-j{threads}: median {w[len(w) // 2]:.2f} s wall (best {w[0]:.2f}), "
              f"CPU {sum(cpus[threads]) / len(cpus[threads]):.2f} s")
    m1, m2 = sorted(walls[1])[args.rounds // 2], sorted(walls[2])[args.rounds // 2]
    print(f"-j2 against -j1: {m1 / m2:.2f}x by median wall time")
    shutil.rmtree(folder)


def tools(args):
    yield "pack", args.pack
    if args.baseline:
        yield "baseline", args.baseline


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("what", choices=["real", "memory", "scale", "threads", "all"])
    parser.add_argument("--pack", type=Path, default=ROOT / "build/release/tools/pack/pack")
    parser.add_argument("--baseline", type=Path, help="an earlier pack, run side by side")
    parser.add_argument("--baseline-files", type=int, default=40_000,
                        help="largest file count to run the baseline on (default 40000)")
    parser.add_argument("--stub", type=Path, default=ROOT / "build/win32/src/app/win32/installer.exe")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    WORK.mkdir(parents=True, exist_ok=True)
    print(f"{os.cpu_count()} cores; pack: {args.pack}" + (f"; baseline: {args.baseline}" if args.baseline else ""))
    for what, bench in (("real", bench_real), ("memory", bench_memory), ("scale", bench_scale),
                        ("threads", bench_threads)):
        if args.what in (what, "all"):
            bench(args)


if __name__ == "__main__":
    sys.exit(main())
