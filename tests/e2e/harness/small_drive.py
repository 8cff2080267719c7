# A small drive for a Wine session: a tmpfs of a given size mounted in the
# session's folder (the tests run as root) and mapped to a drive letter of the
# prefix, so a scenario can let the disk run full. Enter it before the session
# starts Wine, so that Wine sees the drive from its start:
#   session = WineSession(config, name)
#   with SmallDrive(session, "e", 1 << 20) as drive, session: ...
import os
import subprocess

PAGE = 4096  # tmpfs gives each file whole pages


class SmallDrive:
    def __init__(self, session, letter, size):
        self.session = session
        self.letter = letter.lower()
        self.size = size
        self.root = session.dir / f"drive-{self.letter}"
        self.link = session.prefix / "dosdevices" / f"{self.letter}:"
        self.mounted = False

    def __enter__(self):
        self.root.mkdir(parents=True, exist_ok=True)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={self.size},mode=0755", "e2e-small-drive",
                                 str(self.root)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        if result.returncode != 0:
            raise RuntimeError("a small tmpfs drive could not be mounted (this scenario needs root): " +
                               result.stdout.decode(errors="replace"))
        self.mounted = True
        if self.link.is_symlink() or self.link.exists():
            self.link.unlink()
        self.link.symlink_to(self.root)
        return self

    def __exit__(self, *exc):
        if self.link.is_symlink():
            self.link.unlink()
        if self.mounted:
            if subprocess.run(["umount", str(self.root)], timeout=60).returncode != 0:
                subprocess.run(["umount", "-l", str(self.root)], timeout=60)
            self.mounted = False
        return False

    def windows_path(self, relative=""):
        return f"{self.letter.upper()}:\\" + relative

    def free_bytes(self):
        stat = os.statvfs(self.root)
        return stat.f_bavail * stat.f_frsize

    def fill_leaving(self, pages, name="filler.bin"):
        """Writes a file that leaves exactly this many free pages."""
        filler = self.root / name
        filler.write_bytes(b"\0" * (self.free_bytes() - pages * PAGE))
        return filler
