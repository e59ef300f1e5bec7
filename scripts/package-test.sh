#!/usr/bin/env bash
# Builds the Debian package and runs the installed program from outside the source
# tree. In CI (as root) the package is really installed and removed again; elsewhere
# it is unpacked into a temporary folder, which the program finds its data from too.
# Usage: scripts/package-test.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/ironpitbrawler_*.deb | head -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ]; then
  dpkg -i "$deb" >/dev/null
  program=/usr/bin/ironpitbrawler
  trap 'dpkg -r ironpitbrawler >/dev/null; rm -rf "$work"' EXIT
else
  dpkg-deb -x "$deb" "$work/root"
  program="$work/root/usr/bin/ironpitbrawler"
fi
# The desktop entry names its icon, which is there as an SVG and as PNGs of their size.
icons=/usr/share/icons/hicolor
dpkg-deb -x "$deb" "$work/files"
fail() { echo "package test: $*" >&2; exit 1; }
grep -qx 'Icon=ironpitbrawler' "$work/files/usr/share/applications/ironpitbrawler.desktop" ||
  fail "the desktop entry names no icon"
[ -s "$work/files$icons/scalable/apps/ironpitbrawler.svg" ] || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
  png="$work/files$icons/${size}x$size/apps/ironpitbrawler.png"
  [ -s "$png" ] || fail "no ${size}x$size icon"
  # A PNG's width and height: bytes 16-23, big-endian.
  [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "the ${size}x$size icon is not $size pixels square"
done
# The room server's unit starts the packaged program; the nginx site and an instance's
# settings come as examples.
unit="$work/files/usr/lib/systemd/system/ironpitbrawler-serve@.service"
[ -s "$unit" ] || fail "no systemd unit for the room server"
grep -q '^ExecStart=/usr/bin/ironpitbrawler --serve=' "$unit" || fail "the unit does not start /usr/bin/ironpitbrawler --serve"
[ -x "$work/files/usr/bin/ironpitbrawler" ] || fail "no /usr/bin/ironpitbrawler"
for example in ironpitbrawler serve-8081.conf; do
  [ -s "$work/files/usr/share/doc/ironpitbrawler/examples/$example" ] || fail "no example $example"
done
# From an empty folder: the title screen must find its files, then the menu shows.
out=$(cd "$work" && "$program" --headless --keys='x' </dev/null 2>"$work/err")
if ! grep -q 'Main Menu' <<<"$out" || grep -q 'ERROR #' <<<"$out"; then
  echo "package test: the installed program did not reach the main menu:" >&2
  echo "$out" >&2
  exit 1
fi
# An installed host serves the page to a browser (where the web build was there to ship).
if grep -q '/share/ironpitbrawler/site/index.html$' <<<"$(dpkg-deb -c "$deb")"; then
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  (cd "$work" && exec "$program" --headless --host=127.0.0.1:"$port" --code=PKGT2345 --keys='{idle:2000}' \
    </dev/null >/dev/null 2>"$work/host-err") &
  host=$!
  page=""
  for _ in $(seq 50); do
    page=$(python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=2).read().decode())' \
      "http://127.0.0.1:$port/?code=PKGT-2345" 2>/dev/null) && break
    sleep 0.1
  done
  kill "$host" 2>/dev/null || true
  wait "$host" 2>/dev/null || true
  if ! grep -q '<title>Ironpitbrawler</title>' <<<"$page"; then
    echo "package test: the installed host did not serve its page:" >&2
    cat "$work/host-err" >&2
    exit 1
  fi
  echo "package test: the installed host serves its page"
else
  echo "package test: no web build to ship (scripts/web-test.sh builds it); the page is not checked"
fi
echo "package test: $(basename "$deb") installs and runs"
