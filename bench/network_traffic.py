#!/usr/bin/env python3
"""Network play on the loopback: bytes a second to an idle joiner, bytes per move, and
the time from a joiner's key to the host's changed screen. Runs a headless host and a
headless joiner (polls of 4 ms each) with --net-stats and reads their counts.

    python3 bench/network_traffic.py [build/ironpitbrawler]
"""
import re
import socket
import subprocess
import sys
import time

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "build/ironpitbrawler"
SET_UP = "{enter}Ann{enter}Bob{enter}{enter}{enter}2{enter}1{enter}1{enter}2{enter}"
STATS = re.compile(r"received (\d+) bytes in ([\d.]+) s .*?sent (\d+); key to screen ([\d.]+) ms on average, "
                   r"([\d.]+) ms at worst over (\d+) keys")
HOST_STATS = re.compile(r"a player's key to its screen change ([\d.]+) ms on average")


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def session(joiner_keys):
    """Bytes both ways, seconds, key-to-screen mean and worst, keys: one joiner in a match."""
    port = free_port()
    host = subprocess.Popen([PROGRAM, "--headless", f"--host=127.0.0.1:{port}", "--code=BENCH234", "--seed=5",
                             "--pace=20", "--net-stats", f"--keys={SET_UP}{{idle:190}}", "zoom"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    while "hosting on" not in host.stderr.readline():
        pass
    time.sleep(0.2)  # the host is in its match
    joiner = subprocess.run([PROGRAM, "--headless", f"--join=127.0.0.1:{port}", "--code=BENCH234", "--net-stats",
                             f"--keys={joiner_keys}"], capture_output=True, text=True)
    host_err = host.communicate(timeout=30)[1]  # its match ends a moment after the joiner's script
    m = STATS.search(joiner.stderr)
    h = HOST_STATS.search(host_err)
    if not m or not h:
        sys.exit("no counts from the joiner or the host: " + joiner.stderr + host_err)
    return (int(m[1]) + int(m[3]), float(m[2]), float(m[4]), float(m[5]), int(m[6]), float(h[1]))


def main():
    short = session("{idle:500}")
    long = session("{idle:2000}")
    idle_rate = (long[0] - short[0]) / (long[1] - short[1])
    moves = 20
    moving = session("{idle:250}" + "{idle:40}8{idle:40}2" * (moves // 2) + "{idle:%d}" % (2000 - 250 - 40 * moves - moves))
    per_move = (moving[0] - long[0]) / moves
    print(f"idle joiner:   {idle_rate:.0f} bytes/s both ways (goal: under 200)")
    print(f"per move:      {per_move:.0f} bytes both ways (goal: under 100)")
    print(f"key to screen: {moving[2]:.1f} ms on average, {moving[3]:.1f} ms at worst over {moving[4]} keys "
          "(goal: under one pass, 50 ms at 20 passes a second, plus 5 ms)")
    print(f"  of which the game's own passes: {moving[5]:.1f} ms on average (the host's count from a key's "
          f"arrival), the network {moving[2] - moving[5]:.1f} ms")


if __name__ == "__main__":
    main()
