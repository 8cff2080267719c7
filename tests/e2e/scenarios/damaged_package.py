#!/usr/bin/env python3
# Damaged installers: each fault of the package reader shows its one message
# box, in the right words, and the installer ends without any other dialog.
#   no package (the bare stub)         130 + 133
#   header offset beyond the file end  161 + 133
#   wrong signature                    133 alone
#   entry count 0                      131 + 133
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config  # noqa: E402
from harness.installer_scenario import InstallerScenario  # noqa: E402
from harness.package_layout import PackageLayout  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402


def damaged_variants(good, stub):
    layout = PackageLayout(good)

    def patched(offset, value):
        data = bytearray(good)
        struct.pack_into("<I", data, offset, value)
        return bytes(data)

    return [
        ("no_marker", stub, (130, 133)),
        ("short_file", patched(layout.marker_offset + 16, len(good) + 4096), (161, 133)),
        ("bad_signature", patched(layout.signature_offset, 324786), (133,)),
        ("no_entries", patched(layout.entry_count_offset, 0), (131, 133)),
    ]


def body(checks):
    config = Config()
    with WineSession(config, "damaged_package") as session:
        scenario = InstallerScenario(session, checks)
        header = {"title": "壊れたパッケージ", "information": "試験", "defaultInstallDir": "CSIDL_PROGRAM_FILES\\Damaged"}
        scenario.build("good", header, [{"source": "a.txt", "name": "a.txt", "data": b"a" * 100}])
        good = (session.dir / "good.exe").read_bytes()
        for name, data, ids in damaged_variants(good, config.installer_stub().read_bytes()):
            path = session.dir / f"{name}.exe"
            path.write_bytes(data)
            program = scenario.place(path, name)
            scenario.run_to_single_box(program, "".join(scenario.messages[i] for i in ids), name)

run_scenario("damaged_package", body)
