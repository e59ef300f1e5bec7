#!/usr/bin/env python3
"""Terminal front end: bytes written to the terminal and CPU time, in an idle match and
per single move, for the normal front end and the naive one that repaints every cell
each pass (IRONPIT_TERMINAL_NAIVE=1), side by side.

Usage: python3 bench/terminal_output.py [PROGRAM] [--seconds=10] [--term=xterm-256color]
Runs the program in a pseudo-terminal of 80x25; needs no tmux."""

import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time


def clock_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


class Run:
    def __init__(self, program, term, naive):
        env = dict(os.environ, TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8", COLORTERM="")
        env.pop("IRONPIT_TERMINAL_NAIVE", None)
        if naive:
            env["IRONPIT_TERMINAL_NAIVE"] = "1"
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execve(program, [program, "--terminal", "--seed=1", "zoom"], env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def read_for(self, seconds):
        """Bytes the program writes in the next `seconds`."""
        total = 0
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return total
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    total += len(os.read(self.fd, 65536))
                except OSError:
                    return total

    def send(self, keys):
        os.write(self.fd, keys)

    def stop(self):
        os.kill(self.pid, signal.SIGTERM)
        self.read_for(0.3)
        os.waitpid(self.pid, 0)


def measure(program, term, naive, seconds):
    r = Run(program, term, naive)
    r.read_for(1.0)           # the main menu
    r.send(b"\r")             # play: straight into a match
    r.read_for(1.5)           # the match screen settles
    ticks = clock_ticks(r.pid)
    idle_bytes = r.read_for(seconds)
    cpu = (clock_ticks(r.pid) - ticks) / os.sysconf("SC_CLK_TCK")
    moves = 20
    move_bytes = 0
    for i in range(moves):    # player one steps east and back, one key at a time
        r.send(b"d" if i % 2 == 0 else b"a")
        move_bytes += r.read_for(0.25)
    # What an idle quarter second writes anyway is not the move's.
    move_bytes -= moves * idle_bytes * 0.25 / seconds
    r.stop()
    return idle_bytes / seconds, move_bytes / moves, 100.0 * cpu / seconds


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
    here = os.path.dirname(os.path.abspath(__file__))
    program = args[0] if args else os.path.join(here, "..", "build", "ironpitbrawler")
    seconds = float(opts.get("seconds", "10"))
    term = opts.get("term", "xterm-256color")
    print(f"TERM={term}, 80x25, idle match over {seconds:g} s, 20 single moves")
    print(f"{'front end':<10} {'bytes/idle s':>13} {'bytes/move':>11} {'CPU % of a core':>16}")
    for naive in (False, True):
        idle, move, cpu = measure(program, term, naive, seconds)
        print(f"{'naive' if naive else 'normal':<10} {idle:13.1f} {move:11.1f} {cpu:16.2f}")


if __name__ == "__main__":
    main()
