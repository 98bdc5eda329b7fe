#!/usr/bin/env bash
# scripts/play starts the game in the caller's folder: a relative --data-dir stays relative to it. The set-up and
# the build are stood in for (a deps.sh and a cmake that do nothing, a game that prints where it runs).
# usage: play_folder_test.sh SOURCE_DIR
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/repo/scripts" "$work/repo/build/release/src" "$work/bin" "$work/caller"
cp "$src/scripts/play" "$work/repo/scripts/play"
printf 'snack_install_play_deps() { :; }\n' > "$work/repo/scripts/deps.sh"
printf '#!/bin/sh\nexit 0\n' > "$work/bin/cmake"
printf '#!/bin/sh\nprintf "%%s\\n" "$PWD" "$@"\n' > "$work/repo/build/release/src/snackstack"
chmod +x "$work/bin/cmake" "$work/repo/build/release/src/snackstack" "$work/repo/scripts/play"
out="$(cd "$work/caller" && PATH="$work/bin:$PATH" ../repo/scripts/play --data-dir rel --level 3)"
expected="$(printf '%s\n' "$(cd "$work/caller" && pwd)" --data-dir rel --level 3)"
if [ "$out" != "$expected" ]; then
  printf 'scripts/play ran the game as:\n%s\nnot:\n%s\n' "$out" "$expected" >&2
  exit 1
fi
echo "the game starts in the caller's folder with its arguments as given"
