#!/usr/bin/env python3
# A publisher signs the installer after packing it (osslsigncode, with a
# throw-away certificate that this test makes with openssl): the signature
# goes behind the package, which the reader never reads past. `pack verify`
# accepts the signed file, and it installs under Wine like the unsigned one.
import struct
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from harness import file_tree  # noqa: E402
from harness.checks import run_scenario  # noqa: E402
from harness.config import Config, require_programs  # noqa: E402
from harness.installer_scenario import InstallerScenario  # noqa: E402
from harness.package_layout import PackageLayout  # noqa: E402
from harness.sample_game import GAME_DIR, OLD_CONFIG, compressible, incompressible, install_game  # noqa: E402
from harness.wine_session import WineSession  # noqa: E402

TITLE = "署名付きの更新"
SECURITY_DIRECTORY = 4  # index of the certificate table among the PE data directories
REGISTRY = f"""REGEDIT4

[HKEY_CURRENT_USER\\Software\\TestMaker\\TestGame\\INSTALL]
"InstallInfo"="{GAME_DIR.replace(chr(92), chr(92) * 2)}game.exe*{GAME_DIR.replace(chr(92), chr(92) * 2)}vudoda.dat"
"""


def run(command, what):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if result.returncode != 0:
        raise RuntimeError(f"{what} failed ({result.returncode}): {' '.join(map(str, command))}\n"
                           f"{result.stdout.decode(errors='replace')}")
    return result.stdout.decode(errors="replace")


def sign(folder, unsigned, signed):
    key, cert = folder / "throwaway.key", folder / "throwaway.crt"
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
         "-subj", "/CN=Throw-away test publisher"], "making the certificate")
    run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "Test update", "-h", "sha256",
         "-in", unsigned, "-out", signed], "signing")


def certificate_table(data):
    """(offset, size) of the PE certificate table: where the signature lies."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    optional = pe + 24
    directories = optional + 96  # PE32: the data directories follow 96 bytes of fields
    return struct.unpack_from("<II", data, directories + 8 * SECURITY_DIRECTORY)


def body(checks):
    config = Config()
    require_programs("openssl", "osslsigncode")
    with WineSession(config, "signed_installer") as session:
        scenario = InstallerScenario(session, checks)
        files = {"Data\\Maps\\map.bin": compressible(40000), "Data\\se.bin": incompressible(9000, 3),
                 "Readme.txt": "署名の試験です。\r\n".encode("cp932")}
        tables = [{"source": f"f{i}.bin", "name": n.replace("\\", "/"), "data": d}
                  for i, (n, d) in enumerate(files.items())]
        header = {"title": TITLE, "information": "署名付きの試験", "productKeyName": "TestGame",
                  "makerKeyName": "TestMaker", "targetExeNames": "game.exe"}
        scenario.build("unsigned", header, tables, chunk_size=16384)
        unsigned_path, signed_path = session.dir / "unsigned.exe", session.dir / "signed.exe"
        sign(session.dir, unsigned_path, signed_path)
        unsigned, signed = unsigned_path.read_bytes(), signed_path.read_bytes()

        layout = PackageLayout(signed)
        offset, size = certificate_table(signed)
        checks.true(size > 0 and offset >= layout.data_end, f"the signature ({size} bytes at {offset}) lies behind "
                    f"the package's data area (ending at {layout.data_end})")
        checks.equal(signed[layout.marker_offset:layout.data_end], unsigned[layout.marker_offset:layout.data_end],
                     "the package is unchanged by the signing")
        verify = subprocess.run([str(config.pack_tool()), "verify", str(signed_path)], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=300)
        checks.equal(verify.returncode, 0, "pack verify of the signed installer: " +
                     verify.stdout.decode(errors="replace").strip())

        installer = scenario.place(signed_path, "signed")
        game = install_game(session)
        (game / "vudoda.dat").write_bytes(f"{GAME_DIR}game.exe\r\n".encode("cp932"))
        session.reg_import(REGISTRY)
        transcript = scenario.run(installer, scenario.install_steps(TITLE, len(files)))

        scenario.expect_completed(transcript)
        scenario.expect_boxes(transcript, [scenario.messages[156]])
        actual = file_tree.snapshot(game)
        for name, data in files.items():
            checks.true(actual.get(name.replace("\\", "/")) == data, f"{name} installed byte for byte")
        checks.equal(actual.get("save/config.ini"), OLD_CONFIG, "the game's own files stay")


run_scenario("signed_installer", body)
