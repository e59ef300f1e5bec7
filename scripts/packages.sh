#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any are missing.
# Sourced by play.sh and test.sh.
ironpit_packages=(
  build-essential dpkg-dev cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev
  libncurses-dev ncurses-term libsdl2-dev libsdl2-gfx-dev libpng-dev libenet-dev
  tmux xvfb xauth xdotool x11-apps x11-utils openbox clang clang-format
)

ironpit_install_packages() {
  local missing=()
  local p
  for p in "${ironpit_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing Debian packages: ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
