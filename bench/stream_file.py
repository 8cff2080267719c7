#!/usr/bin/env python3
# Makes the input of stream_timing: packs a file with `pack build` (level
# normal) and writes the package's packed chunks back to back, each a whole
# stream with its own header.
"""usage: stream_file.py SOURCE OUTPUT [--pack PATH] [--stub PATH] [--megabytes N]"""
import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/e2e"))

from harness.pack_tool import manifest_text  # noqa: E402
from harness.package_layout import PackageLayout  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description="the packed chunks of one file, back to back")
    parser.add_argument("source", type=Path)
    parser.add_argument("output", type=Path)
    parser.add_argument("--pack", type=Path, default=ROOT / "build/release/tools/pack/pack")
    parser.add_argument("--stub", type=Path, default=ROOT / "build/win32/src/app/win32/installer.exe")
    parser.add_argument("--megabytes", type=int, default=64, help="the first N MB of the source")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        scratch = Path(scratch)
        data = scratch / "data.bin"
        with open(arguments.source, "rb") as source:
            data.write_bytes(source.read(arguments.megabytes * 1_000_000))
        manifest = scratch / "manifest.toml"
        manifest.write_text(manifest_text(header={"title": "stream timing"},
                                          files=[{"source": str(data), "name": "data.bin"}]), encoding="utf-8")
        installer = scratch / "installer.exe"
        subprocess.run([str(arguments.pack), "build", str(manifest), "--stub", str(arguments.stub), "-o",
                        str(installer), "-q"], check=True, stdout=subprocess.DEVNULL)
        image = installer.read_bytes()
    layout = PackageLayout(image)
    chunks = [c for e in layout.entries for c in e.chunks if c.packed]
    with open(arguments.output, "wb") as out:
        for chunk in chunks:
            out.write(image[chunk.offset:chunk.offset + chunk.stored_size])
    print(f"{arguments.output}: {len(chunks)} packed streams, "
          f"{sum(c.unpacked_size for c in chunks) / 1e6:.1f} MB decoded")


if __name__ == "__main__":
    main()
