#!/usr/bin/env python3
# Writes pack's man page (roff) from the program's own --help texts and a few
# fixed sections: run at build time with the pack just built.
"""make_man_page.py PACK OUTPUT"""
import re
import subprocess
import sys

COMMANDS = ["build", "diff", "list", "verify", "extract"]

DESCRIPTION = r"""\fBpack\fR makes update installers and takes them apart again. An installer is
the stub program (\fIinstaller.exe\fR) followed by a package: a header of texts and settings,
a list of actions, a file table, and every file's content cut into chunks that are stored as
they are or packed.
.PP
The package is described by a manifest in TOML: its code page, chunk size and compression,
the [header] texts, the [[actions]] and the [[files]] (single files, whole folders with
\fBexclude\fR and \fBinclude\fR patterns, and entries kept when present). The manifest format is
described in the README that comes with pack.
.PP
While it works, \fBpack\fR shows its progress on stderr when stderr is a terminal; notes
(hidden files taken in, empty sources, links followed out of a folder) go to stderr as
\fBpack: note:\fR lines and do not stop the build."""

EXTRA = r""".SH FILES
.TP
.I ../share/pack/installer.exe
the stub \fBpack build\fR uses when \fB\-\-stub\fR is not given, looked for beside the
installed \fBpack\fR, then in the prefix pack was built for.
.SH EXIT STATUS
0 on success; 1 for a failed command, after one line on stderr that starts with
\fBpack: \fR; 2 for a command line pack does not understand.
.SH EXAMPLES
.nf
pack build manifest.toml -o update.exe
pack build manifest.toml --stub installer.exe -o update.exe --json
pack diff 1.0/manifest.toml 1.1/manifest.toml -o update-1.1.toml
pack verify update.exe
pack extract update.exe -o files
.fi
"""


def roff(text):
    text = text.replace("\\", "\\\\")
    return "\n".join(("\\&" + line) if line.startswith((".", "'")) else line for line in text.splitlines())


def help_text(pack, *arguments):
    return subprocess.run([pack, *arguments, "--help"], stdout=subprocess.PIPE, text=True, check=True).stdout


def options_section(text):
    """The option lines of a --help text as .TP paragraphs; an option too long
    for its column has its description on the next line."""
    lines = []
    for line in text.splitlines():
        match = re.match(r"^\s{2}(\S.*?)(?:\s{2,}(\S.*))?$", line)
        if match and not line.startswith(" " * 10):
            lines += [".TP", "\\fB" + roff(match.group(1)) + "\\fR"]
            if match.group(2):
                lines.append(roff(match.group(2)))
        elif lines and line.startswith(" " * 10) and line.strip():
            lines.append(roff(line.strip()))
    return "\n".join(lines)


def main():
    pack, output = sys.argv[1], sys.argv[2]
    version = subprocess.run([pack, "--version"], stdout=subprocess.PIPE, text=True, check=True).stdout.strip()
    page = [f'.TH PACK 1 "" "{roff(version)}" "User Commands"', ".SH NAME",
            "pack \\- make, list, verify and extract update installers", ".SH SYNOPSIS"]
    page += [f".B pack\n{command}\n.RI [ options ]" + ("\n.br" if i + 1 < len(COMMANDS) else "")
             for i, command in enumerate(COMMANDS)]
    page += [".SH DESCRIPTION", DESCRIPTION, ".SH GLOBAL OPTIONS", options_section(help_text(pack))]
    for command in COMMANDS:
        text = help_text(pack, command)
        summary = text.splitlines()[0].strip()
        usage = next((line for line in text.splitlines() if line.startswith("Usage:")), "")
        usage = re.sub(r"^Usage: \S+", "pack", usage)  # the program's name, not the path it was run by
        page += [f'.SH "pack {command}"', roff(summary), ".PP", "Usage: " + roff(usage),
                 options_section(text.split("\n", 1)[1])]
    page.append(EXTRA)
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
