#!/usr/bin/env python3
"""Runs a command on a terminal of its own and types a file at it.

    pty-feed.py FILE COMMAND [ARG...]

Each line of FILE is typed with its line feed, then Ctrl-D, as a user at a
terminal would; what the terminal shows after the typed text is written to
standard output, and the command's status is this script's.
"""
import os
import pty
import sys
import time


def main():
    typed = open(sys.argv[1], 'rb').read()
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[2], sys.argv[2:])
    # Typed once the command reads, as a user would; the terminal keeps
    # what comes sooner anyway.
    time.sleep(0.2)
    for line in typed.split(b'\n')[:-1]:
        os.write(terminal, line + b'\n')
    os.write(terminal, b'\x04')
    shown = b''
    while True:
        try:
            chunk = os.read(terminal, 65536)
        except OSError:  # the command has ended and closed the terminal
            break
        if not chunk:
            break
        shown += chunk
    _, status = os.waitpid(pid, 0)
    # The terminal echoes what was typed, its line feeds as CR LF.
    echo = typed.replace(b'\n', b'\r\n')
    sys.stdout.buffer.write(shown[len(echo):] if shown.startswith(echo) else shown)
    sys.exit(os.waitstatus_to_exitcode(status))


main()
