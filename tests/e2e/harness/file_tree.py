# A folder's contents as a comparable value: every file with its bytes and
# every folder, by path relative to the root ('/' separated, as on Unix).
import time
from pathlib import Path


def snapshot(root, skip=()):
    """skip: top-level names left out (e.g. Wine's own "windows" folder)."""
    root = Path(root)
    tree = {}
    if not root.exists():
        return tree
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root).as_posix()
        if relative.split("/", 1)[0] in skip:
            continue
        tree[relative + "/" if path.is_dir() else relative] = None if path.is_dir() else path.read_bytes()
    return tree


def with_folders(files):
    """The tree of a {path: bytes} map, its parent folders added."""
    tree = dict(files)
    for path in files:
        parts = path.rstrip("/").split("/")[:-1]
        for i in range(1, len(parts) + 1):
            tree.setdefault("/".join(parts[:i]) + "/", None)
    return tree


def describe_difference(actual, expected):
    lines = []
    for path in sorted(set(actual) | set(expected)):
        if path not in actual:
            lines.append(f"missing: {path}")
        elif path not in expected:
            lines.append(f"unexpected: {path}")
        elif actual[path] != expected[path]:
            a, e = actual[path], expected[path]
            lines.append(f"differs: {path} ({len(a)} bytes, expected {len(e)}; "
                         f"first difference at {next((i for i, (x, y) in enumerate(zip(a, e)) if x != y), min(len(a), len(e)))})")
    return lines


def wait_for_file(path, seconds=20):
    """True once path exists; for files another process writes on its own time."""
    deadline = time.monotonic() + seconds
    while not path.exists() and time.monotonic() < deadline:
        time.sleep(0.2)
    return path.exists()
