#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any are missing.
# Sourced by play.sh, test.sh and web.sh.
# What the program needs to be built and played: the players' list (play.sh). The
# terminal entries of kitty, foot, Alacritty and the like come with ncurses-term. The
# window's font table is kept in the source tree, so SDL2_gfx, whose header it is made
# from, is the test list's (a test checks the table against it).
ironpit_player_packages=(
  build-essential cmake ninja-build pkg-config
  libncurses-dev ncurses-term libsdl2-dev libpng-dev libenet-dev
  libboost-dev libboost-context-dev libqrencode-dev libssl-dev
)
# What the tests, benchmarks and the Debian package add to it (test.sh).
ironpit_test_packages=(
  dpkg-dev libgtest-dev libbenchmark-dev libsdl2-gfx-dev nginx
  tmux kitty xvfb xauth xdotool x11-apps x11-utils openbox clang clang-format
  librsvg2-bin
)
ironpit_packages=("${ironpit_player_packages[@]}" "${ironpit_test_packages[@]}")
# The web build and its browser tests: npm brings the page's bundler and QR code script
# (node and npm only where the machine has none).
ironpit_web_packages=(emscripten chromium)
command -v node >/dev/null || ironpit_web_packages+=(nodejs)
command -v npm >/dev/null || ironpit_web_packages+=(npm)

# Installs the packages named, by default both lists: the native build and its tests.
ironpit_install_packages() {
  local missing=()
  local p
  [ $# -gt 0 ] || set -- "${ironpit_packages[@]}"
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # nginx's package starts a system nginx on port 80, and its install fails where that
  # start does: a policy-rc.d answering 101 keeps every service from starting meanwhile
  # (the tests run an nginx of their own on ports of their own).
  local policy=""
  if [[ " ${missing[*]} " == *" nginx "* ]] && [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
  fi
  local status=0
  "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    status=$?
  [ -z "$policy" ] || "${sudo[@]}" rm -f "$policy"
  return $status
}
