#!/usr/bin/env python3
"""Terminal front end: bytes written to the terminal and CPU time, in an idle match and
per single move, for the normal front end and the naive one that repaints every cell
each pass (IRONPIT_TERMINAL_NAIVE=1), side by side.

The title screen (graphics mode, half blocks) and the main menu are measured idle too.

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
    def __init__(self, program, term, naive, words=("zoom",)):
        env = dict(os.environ, TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8", COLORTERM="")
        env.pop("IRONPIT_TERMINAL_NAIVE", None)
        if naive:
            env["IRONPIT_TERMINAL_NAIVE"] = "1"
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execve(program, [program, "--terminal", "--seed=1", *words], env)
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


def cpu_percent(r, seconds):
    """Reads for `seconds`; gives (bytes written, CPU time as % of one core)."""
    ticks = clock_ticks(r.pid)
    written = r.read_for(seconds)
    return written, 100.0 * (clock_ticks(r.pid) - ticks) / os.sysconf("SC_CLK_TCK") / seconds


# The player set-up as a key script: the program then stands in a match.
SET_UP = "--keys={enter}{enter}{enter}{enter}{enter}2{enter}2{enter}"


def idle(program, term, naive, seconds, words):
    """Bytes per second and CPU % of a program left waiting, after a second to settle."""
    r = Run(program, term, naive, words)
    r.read_for(1.0)
    written, cpu = cpu_percent(r, seconds)
    r.stop()
    return written / seconds, cpu


def measure(program, term, naive, seconds):
    title_rate, title_cpu = idle(program, term, naive, seconds, ())
    menu_rate, menu_cpu = idle(program, term, naive, seconds, ("zoom",))
    r = Run(program, term, naive, (SET_UP, "zoom"))
    r.read_for(1.5)                       # set-up done, the match screen settles
    match_bytes, match_cpu = cpu_percent(r, seconds)
    match_rate = match_bytes / seconds
    moves = 20
    window = 0.25
    move_bytes = 0
    for i in range(moves):                # player one steps east and back, one key at a time
        r.send(b"d" if i % 2 == 0 else b"a")
        move_bytes += r.read_for(window)
    r.stop()
    return {
        "title (graphics) bytes/s": title_rate,
        "title CPU %": title_cpu,
        "menu bytes/s": menu_rate,
        "menu CPU %": menu_cpu,
        "idle match bytes/s": match_rate,
        "idle match CPU %": match_cpu,
        # What an idle quarter second writes anyway is not the move's.
        "bytes/move": move_bytes / moves - match_rate * window,
        "bytes in 0.25 s after a move": move_bytes / moves,
    }


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
    here = os.path.dirname(os.path.abspath(__file__))
    program = args[0] if args else os.path.join(here, "..", "build", "ironpitbrawler")
    seconds = float(opts.get("seconds", "10"))
    term = opts.get("term", "xterm-256color")
    print(f"TERM={term}, 80x25; title, menu and idle match over {seconds:g} s each; 20 single moves")
    results = {naive: measure(program, term, naive, seconds) for naive in (False, True)}
    print(f"{'':<30} {'normal':>10} {'naive':>10}")
    for key in results[False]:
        print(f"{key:<30} {results[False][key]:10.2f} {results[True][key]:10.2f}")


if __name__ == "__main__":
    main()
