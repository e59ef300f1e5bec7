#!/usr/bin/env bash
# Lays out every C++ file in the repository with clang-format (.clang-format).
# --check changes nothing: it names the files that differ and fails if there are any.
# Versions of clang-format lay out some lines differently; CI uses Debian 12's (14).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp')
case "${1:-}" in
  "") clang-format -i "${files[@]}" ;;
  --check)
    bad=()
    for f in "${files[@]}"; do
      clang-format "$f" | cmp -s - "$f" || bad+=("$f")
    done
    if [ ${#bad[@]} -gt 0 ]; then
      printf 'not laid out as .clang-format says (run scripts/format.sh):\n' >&2
      printf '  %s\n' "${bad[@]}" >&2
      exit 1
    fi ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
