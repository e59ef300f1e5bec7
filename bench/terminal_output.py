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


def cpu_percent(r, seconds):
    """Reads for `seconds`; gives (bytes written, CPU time as % of one core)."""
    ticks = clock_ticks(r.pid)
    written = r.read_for(seconds)
    return written, 100.0 * (clock_ticks(r.pid) - ticks) / os.sysconf("SC_CLK_TCK") / seconds


def measure(program, term, naive, seconds):
    r = Run(program, term, naive)
    r.read_for(1.0)                       # the main menu comes up
    menu_bytes, menu_cpu = cpu_percent(r, seconds)
    r.send(b"\r")                         # play: straight into a match
    r.read_for(1.5)                       # the match screen settles
    idle_bytes, idle_cpu = cpu_percent(r, seconds)
    moves = 20
    window = 0.25
    move_bytes = 0
    for i in range(moves):                # player one steps east and back, one key at a time
        r.send(b"d" if i % 2 == 0 else b"a")
        move_bytes += r.read_for(window)
    r.stop()
    idle_rate = idle_bytes / seconds
    return {
        "menu CPU %": menu_cpu,
        "menu bytes/s": menu_bytes / seconds,
        "idle bytes/s": idle_rate,
        "idle CPU %": idle_cpu,
        # What an idle quarter second writes anyway is not the move's.
        "bytes/move": move_bytes / moves - idle_rate * window,
        "bytes in 0.25 s after a move": move_bytes / moves,
    }


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
    here = os.path.dirname(os.path.abspath(__file__))
    program = args[0] if args else os.path.join(here, "..", "build", "ironpitbrawler")
    seconds = float(opts.get("seconds", "10"))
    term = opts.get("term", "xterm-256color")
    print(f"TERM={term}, 80x25; menu and idle match over {seconds:g} s each; 20 single moves")
    results = {naive: measure(program, term, naive, seconds) for naive in (False, True)}
    print(f"{'':<30} {'normal':>10} {'naive':>10}")
    for key in results[False]:
        print(f"{key:<30} {results[False][key]:10.2f} {results[True][key]:10.2f}")


if __name__ == "__main__":
    main()
