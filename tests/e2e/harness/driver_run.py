# Runs a program under the automation driver with a script and collects the
# driver's JSON-lines transcript; takes a screenshot whenever the script asks.
import json
import os
import selectors
import subprocess
import time

from .wine_session import windows_path

BOX_TEXT_ID = 0xFFFF  # the static text of a message box
MAIN_TITLE_ID = 1006
PROGRESS_WAIT_ID = 1015


class Dialog:
    def __init__(self, event):
        self.hwnd = event["hwnd"]
        self.pid = event["pid"]
        self.title = event["title"]
        self.rect = event.get("rect")  # left, top, right, bottom on the screen
        self.controls = event["controls"]

    def text_of(self, control_id):
        for control in self.controls:
            if control["id"] == control_id:
                return control["text"]
        return None

    def button_ids(self):
        return [c["id"] for c in self.controls if c["class"].lower() == "button"]

    def is_message_box(self):
        return self.text_of(BOX_TEXT_ID) is not None

    def box_text(self):
        return self.text_of(BOX_TEXT_ID)

    def __repr__(self):
        return f"Dialog({self.title!r}, {[(c['id'], c['text']) for c in self.controls]!r})"


class Transcript:
    def __init__(self, events, returncode, raw):
        self.events = events
        self.returncode = returncode
        self.raw = raw

    def dialogs(self, pid=None):
        """Every dialog as first seen, in order of appearance."""
        return [Dialog(e) for e in self.events if e["event"] == "dialog" and (pid is None or e["pid"] == pid)]

    def boxes(self):
        return [d for d in self.dialogs() if d.is_message_box()]

    def matched(self):
        return [Dialog(e) for e in self.events if e["event"] == "window"]

    def first(self, event_name):
        for event in self.events:
            if event["event"] == event_name:
                return event
        return None

    def exit_code(self):
        event = self.first("exit")
        return None if event is None else event["code"]

    def failure(self):
        return self.first("fail")


def write_script(path, steps):
    """steps: lines such as ("window", 20000, text); texts may hold line feeds."""
    lines = []
    for step in steps:
        verb, *rest = step
        words = [str(r).replace("\\", "\\\\").replace("\n", "\\n") for r in rest]
        lines.append(" ".join([verb, *words]))
    path.write_text("\n".join(lines) + "\n", encoding="utf-8")


def run_driver(session, program, steps, name="run", shots=None, timeout=240):
    """Runs program (a Windows path) under the driver. shots maps a shot name
    to the PNG path to save when the script reaches it."""
    shots = shots or {}
    ack_dir = session.dir / f"{name}-acks"
    ack_dir.mkdir(exist_ok=True)
    script = session.dir / f"{name}.script"
    write_script(script, steps)
    driver = session.config.driver()
    command = ["wine", str(driver), "run", "--ack-dir", windows_path(ack_dir), program, "--", windows_path(script)]
    errors = open(session.dir / f"{name}.stderr", "wb")
    process = subprocess.Popen(command, env=session.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=errors)
    events, raw = [], []
    deadline = time.monotonic() + timeout
    pending = b""

    def take_lines():
        nonlocal pending
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            text = line.decode("utf-8", errors="replace")
            raw.append(text)
            if not text.startswith("{"):
                continue
            event = json.loads(text)
            events.append(event)
            if event["event"] == "shot":
                target = shots.get(event["name"])
                if target is not None:
                    session.screenshot(target)
                (ack_dir / (event["name"] + ".done")).touch()

    # The driver's end, not the pipe's, ends the loop: a program that Wine
    # starts on the way may hold the pipe open after the driver has gone.
    selector = selectors.DefaultSelector()
    selector.register(process.stdout, selectors.EVENT_READ)
    try:
        while True:
            if time.monotonic() > deadline:
                process.kill()
                raise TimeoutError(f"the driver did not finish within {timeout} s; transcript so far:\n" +
                                   "\n".join(raw))
            if selector.select(timeout=0.2):
                chunk = os.read(process.stdout.fileno(), 65536)
                if not chunk:
                    break
                pending += chunk
                take_lines()
            elif process.poll() is not None:
                break
        pending += b"\n"
        take_lines()
    finally:
        selector.close()
        if process.poll() is None:
            process.kill()
        process.wait()
        process.stdout.close()
        errors.close()
    (session.dir / f"{name}.transcript").write_text("\n".join(raw) + "\n", encoding="utf-8")
    return Transcript(events, process.returncode, raw)
