# Builds installers with the pack tool from manifests written by the tests.
import subprocess


def toml_string(text):
    out = ['"']
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 0x20 or ch == "\x7f":
            out.append(f"\\u{ord(ch):04x}")
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def toml_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, (list, tuple)):
        return "[" + ", ".join(toml_value(v) for v in value) + "]"
    return toml_string(value)


def manifest_text(code_page=932, chunk_size=None, compression=None, header=None, actions=(), files=()):
    """The manifest: header fields, [[actions]] and [[files]] tables as dicts."""
    lines = [f"codePage = {code_page}"]
    if chunk_size is not None:
        lines.append(f"chunkSize = {chunk_size}")
    if compression is not None:
        lines.append(f"compression = {toml_string(compression)}")
    lines += ["", "[header]"] + [f"{k} = {toml_value(v)}" for k, v in (header or {}).items()]
    for table_name, tables in (("actions", actions), ("files", files)):
        for table in tables:
            lines += ["", f"[[{table_name}]]"] + [f"{k} = {toml_value(v)}" for k, v in table.items()]
    return "\n".join(lines) + "\n"


def pack_build(config, manifest_path, output_path):
    """Runs `pack build` and returns the installer's path."""
    command = [str(config.pack_tool()), "build", str(manifest_path), "--stub", str(config.installer_stub()),
               "-o", str(output_path)]
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({result.returncode}):\n{result.stdout.decode(errors='replace')}")
    return output_path
