#!/usr/bin/env python3
"""Fails when an include in src/ points up a layer or closes a cycle between folders.

Every folder of src/ is a layer (the win32/ folders are layers of their own:
they are built into the executable, above the portable core). A file may
include headers of its own folder and of the folders its layer lists below;
src/ never includes tools/ or tests/. docs/architecture.md draws the same table.
"""
import pathlib
import re
import sys

# Each layer and the layers it may use, bottom first.
ALLOWED = {
    "common": [],
    "platform": ["common"],
    "messages": ["platform", "common"],
    "package": ["messages", "platform", "common"],
    "engine": ["package", "platform", "common"],
    "uninstall": ["engine", "package", "messages", "platform", "common"],
    "target": ["uninstall", "engine", "package", "messages", "platform", "common"],
    "unpack": ["uninstall", "engine", "package", "messages", "platform", "common"],
    "app": ["target", "unpack", "uninstall", "engine", "package", "messages", "platform", "common"],
    "ui": ["common"],
    "platform/win32": ["platform", "common"],
    "ui/win32": ["ui", "unpack", "engine", "package", "messages", "platform/win32", "platform", "common"],
    "app/win32": ["ui/win32", "ui", "app", "engine", "messages", "platform/win32", "platform", "common"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(relative: pathlib.PurePosixPath) -> str:
    parts = relative.parts
    if len(parts) >= 3 and parts[1] == "win32":
        return f"{parts[0]}/win32"
    return parts[0]


def included_layer(include: str):
    parts = pathlib.PurePosixPath(include).parts
    if len(parts) < 2:
        return None  # a header beside the file, or a system one
    if parts[0] in ("tools", "tests"):
        return parts[0]
    return layer_of(pathlib.PurePosixPath(include))


def find_cycle(edges):
    """A cycle in the folder graph, as a list of folders, or None."""
    state = {}

    def visit(node, path):
        state[node] = "open"
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                return path + [node, nxt]
            if nxt not in state:
                found = visit(nxt, path + [node])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(edges):
        if node not in state:
            found = visit(node, [])
            if found:
                return found
    return None


def main(src: pathlib.Path) -> int:
    problems = []
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".rc", ".def") or not path.is_file():
            continue
        relative = pathlib.PurePosixPath(path.relative_to(src).as_posix())
        if len(relative.parts) < 2:
            continue
        layer = layer_of(relative)
        if layer not in ALLOWED:
            problems.append(f"{relative}: the folder {layer}/ is not in the layer table")
            continue
        for include in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target = included_layer(include)
            if target is None or target == layer:
                continue
            edges.setdefault(layer, set()).add(target)
            if target not in ALLOWED[layer]:
                problems.append(f"{relative}: includes {include}, but {layer}/ may use only "
                                f"{', '.join(ALLOWED[layer]) or 'nothing of ours'}")
    cycle = find_cycle(edges)
    if cycle:
        problems.append("folders include each other: " + " -> ".join(cycle))
    for problem in problems:
        print(problem)
    if not problems:
        print(f"layers hold: {sum(len(v) for v in edges.values())} folder dependencies, all pointing down")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")))
