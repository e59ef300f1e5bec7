#!/usr/bin/env python3
"""A thousand downloads that never read: what they cost a server's memory.

Starts a room server (--serve) on the loopback, opens COUNT connections that each ask
for the site's biggest file and then read nothing, and prints the server's resident
memory before and while they stall.

Usage: python3 bench/rooms_load/stalled_downloads.py PROGRAM [--count=1000] [--site-dir=DIR]
"""
import os
import socket
import subprocess
import sys
import time


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
    program = args[0] if args else "build/ironpitbrawler"
    count = int(opts.get("count", "1000"))
    site = opts.get("site-dir", "build-web/site")
    biggest = max((os.path.join(d, f) for d, _, fs in os.walk(site) for f in fs),
                  key=os.path.getsize)
    target = "/" + os.path.relpath(biggest, site)
    port = free_port()
    server = subprocess.Popen(
        [program, f"--serve=127.0.0.1:{port}", f"--site-dir={site}",
         f"--connections-per-address={count + 10}"],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        for line in server.stderr:
            if "serving rooms" in line:
                break
        before = resident_kib(server.pid)
        stalled = []
        for _ in range(count):
            s = socket.socket()
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.connect(("127.0.0.1", port))
            s.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
            stalled.append(s)
        time.sleep(3)  # every answer as far as the sockets' buffers take it
        during = resident_kib(server.pid)
        print(f"{count} stalled downloads of {target} ({os.path.getsize(biggest)} bytes): "
              f"server RSS {before} KiB before, {during} KiB while they stall "
              f"({(during - before) / count:.1f} KiB each)")
        for s in stalled:
            s.close()
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
