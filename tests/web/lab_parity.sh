#!/usr/bin/env bash
# The lab built for node prints byte for byte what the native lab prints (standard output, errors and exit code):
# boards, solutions, autoplay, scripted sessions.
# usage: lab_parity.sh NATIVE_LAB WEB_LAB_JS
set -uo pipefail
native=$1
web=$2
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$web" ]; then
    echo "the web lab $web is not built (no emscripten on this machine): skipped"
    exit 77
fi
node_run() { node --no-experimental-fetch "$web" "$@"; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
n=0
check() { # check NAME STDIN-FILE ARGS...
    local name=$1 input=$2
    shift 2
    n=$((n + 1))
    "$native" "$@" < "$input" > "$out/native" 2> "$out/native.err"
    local rn=$?
    node_run "$@" < "$input" > "$out/web" 2> "$out/web.err"
    local rw=$?
    if [ $rn -ne $rw ] || ! cmp -s "$out/native" "$out/web" || ! cmp -s "$out/native.err" "$out/web.err"; then
        failures=$((failures + 1))
        echo "DIFFERENT: $name (exit $rn native, $rw web)"
        diff <(head -c 4000 "$out/native") <(head -c 4000 "$out/web") | head -20
        diff "$out/native.err" "$out/web.err" | head -10
    elif [ ! -s "$out/native" ] && [ ! -s "$out/native.err" ]; then
        failures=$((failures + 1))
        echo "EMPTY: $name printed nothing"
    else
        echo "same: $name ($(wc -c < "$out/native") bytes)"
    fi
}
for ls in 0:1 3:7 12:3 27:5 49:11; do
    check "generate ${ls}" /dev/null generate --level "${ls%%:*}" --seed "${ls##*:}"
    check "solve ${ls}" /dev/null solve --level "${ls%%:*}" --seed "${ls##*:}"
done
check "generate at the phone's size" /dev/null generate --level 12 --seed 3 --width 1170 --height 2532
check "play 50 levels" /dev/null play --level 0 --seed 1 --levels 50
for case in menu:0 levels:2 modes:5 shop:6 ads:7; do
    check "drive ${case%%:*} (scene ${case##*:})" "$here/lab/${case%%:*}.drive" drive --scene "${case##*:}" --level 4 --seed 3
done
printf 'frames 2\nswipe 9 9 up\n' > "$out/bad.drive"
check "a bad script line" "$out/bad.drive" drive --scene 3 --level 0 --seed 1
echo "$((n - failures)) of $n the same"
[ $failures -eq 0 ]
