#!/usr/bin/env python3
"""A host under attack on the loopback: how long a real joiner takes to get in while
silent and forged connections hold places, what a flood of resend asks costs the host
(memory, an honest watcher's longest wait for its screen, bytes sent), the memory that
big unfinished packets pin, and how many wrong codes a second many addresses get looked
at. The hostile peer is the tests' ironpit_net_attacker.

    python3 bench/network_attacks.py [build/ironpitbrawler] [build/tests/net/ironpit_net_attacker]
"""
import re
import socket
import subprocess
import sys
import threading
import time

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "build/ironpitbrawler"
ATTACKER = sys.argv[2] if len(sys.argv) > 2 else "build/tests/net/ironpit_net_attacker"
SET_UP = "{enter}Ann{enter}Bob{enter}{enter}{enter}2{enter}1{enter}1{enter}2{enter}"
CODE = "K7QZP3MA"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Host:
    def __init__(self, seconds=60):
        self.port = free_port()
        self.proc = subprocess.Popen([PROGRAM, "--headless", f"--host=127.0.0.1:{self.port}", f"--code={CODE}",
                                      "--seed=5", "--pace=50", "--net-stats",
                                      f"--keys={SET_UP}{{idle:{seconds * 50}}}", "zoom"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        while "hosting on" not in self.proc.stderr.readline():
            pass
        self.peak = 0
        self._watching = True
        self._thread = threading.Thread(target=self._watch)
        self._thread.start()

    def _watch(self):
        while self._watching:
            self.peak = max(self.peak, rss_kb(self.proc.pid))
            time.sleep(0.02)

    def rss(self):
        return rss_kb(self.proc.pid)

    def stop(self):
        self._watching = False
        self._thread.join()
        self.proc.kill()
        self.proc.wait()


def attack(*args):
    return subprocess.Popen([ATTACKER, *map(str, args)], stdout=subprocess.PIPE, text=True)


def join_time(port, how="--join", limit=30):
    start = time.monotonic()
    r = subprocess.run([PROGRAM, "--headless", f"{how}=127.0.0.1:{port}", f"--code={CODE}", "--keys=8"],
                       capture_output=True, text=True, timeout=limit)
    return time.monotonic() - start if r.returncode == 0 else None


def show(t):
    return f"{t:.2f} s" if t is not None else "not let in"


def lockout():
    host = Host()
    silent = attack("silent", host.port, 2, 14, 12)
    forged = attack("forged", host.port, 15, 27, 12)
    time.sleep(4)
    player, watcher = join_time(host.port), join_time(host.port, "--watch")
    silent.wait(), forged.wait()
    host.stop()
    print(f"lockout:  13 silent + 13 forged: a player got in after {show(player)}, a watcher {show(watcher)} "
          "(goal: under 5 s)")


def resend_flood():
    host = Host()
    base = host.rss()
    honest = attack("watch", host.port, CODE, 10)
    time.sleep(0.5)
    burst = attack("resend", host.port, CODE, 50000, 0, 4)
    burst_out = burst.communicate()[0]
    after_burst = host.rss()
    watch_out = honest.communicate()[0]
    time.sleep(1)
    after = host.rss()
    host.stop()
    steady_host = Host()  # a fresh one, so that the burst's backlog is not counted
    steady_out = attack("resend", steady_host.port, CODE, 25000, 5000, 5).communicate()[0]
    steady_host.stop()
    m = re.search(r"(\d+) bytes received", steady_out)
    w = re.search(r"longest wait for a screen ([\d.]+) s, (\d+) of (\d+)", watch_out)
    print(f"resend:   host {base} kB at rest, {host.peak} kB at most, {after_burst} kB after the burst, "
          f"{after} kB after the attacker left (goal: under 50 MB)")
    print(f"resend:   the honest watcher waited {w[1] if w else '?'} s at worst for its screen "
          f"({w[2] if w else '?'} of {w[3] if w else '?'} asks answered; goal: under 1 s)")
    if m:
        print(f"resend:   5,000 asks a second drew {int(m[1]) / 5 / 1e6:.2f} MB/s from the host")
    if "not let in" in burst_out:
        print("resend:   (the attacker was not let in)")


def big_packets():
    host = Host()
    base = host.rss()
    big = attack("big", host.port, 12, 32 << 20, 8)
    out = big.communicate()[0].strip()
    host.stop()
    print(f"big:      12 peers with 32 MiB packets: host {base} kB at rest, {host.peak} kB at most ({out})")


def guesses():
    host = Host()
    out = attack("guess", host.port, 2000, 5).communicate()[0].strip()
    player = join_time(host.port)
    host.stop()
    print(f"guesses:  2,000 addresses for 5 s: {out}; then a player got in after {show(player)}")


def main():
    lockout()
    resend_flood()
    big_packets()
    guesses()


if __name__ == "__main__":
    main()
