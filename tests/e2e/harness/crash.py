# A crash of the installer as the player's machine would have it: SIGKILL to
# the installer's own Unix process (found among this session's Wine processes
# by its prefix and its program's name, and killed by its process id) at the
# moment a condition on the disk holds, while the driver waits for its end.
import os
import signal
import threading
import time


def installer_pids(session, program):
    """The Unix processes of this session's Wine prefix running program."""
    name = program.rsplit("\\", 1)[-1].lower().encode()
    prefix = f"WINEPREFIX={session.prefix}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0]
        except OSError:
            continue
        if prefix in environ and argv0.lower().replace(b"/", b"\\").endswith(name):
            found.append(int(entry))
    return found


class KillWhen(threading.Thread):
    """Polls condition() every few milliseconds from its start and kills the
    installer's process once it holds; killed says whether it did."""

    def __init__(self, session, program, condition, timeout=120):
        super().__init__(daemon=True)
        self.session = session
        self.program = program
        self.condition = condition
        self.timeout = timeout
        self.killed = False
        self.error = None

    def run(self):
        deadline = time.monotonic() + self.timeout
        try:
            while time.monotonic() < deadline:
                if self.condition():
                    pids = installer_pids(self.session, self.program)
                    for pid in pids:
                        os.kill(pid, signal.SIGKILL)
                    self.killed = bool(pids)
                    if not pids:
                        self.error = "the condition held but no installer process was found"
                    return
                time.sleep(0.002)
            self.error = "the condition never held"
        except Exception as error:  # reported by the scenario
            self.error = repr(error)


def size_of(path):
    try:
        return path.stat().st_size
    except OSError:
        return -1


def restore_tree(root, tree):
    """Makes the folder at root hold exactly tree (a file_tree snapshot) again."""
    import shutil
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    for relative, data in sorted(tree.items()):
        path = root / relative.rstrip("/")
        if data is None:
            path.mkdir(parents=True, exist_ok=True)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
