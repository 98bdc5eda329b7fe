#!/usr/bin/env bash
# Runs one of the browser checks with node; skipped (77), saying why, when the site, its npm package or Chromium is missing.
# usage: run_node_check.sh SCRIPT.mjs SITE_DIR [ARGS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
script=$1
site=$2
shift 2
if [ ! -f "$site/index.html" ]; then
    echo "the web site $site is not built (no emscripten on this machine): skipped"
    exit 77
fi
if [ ! -d "$here/node_modules/playwright-core" ]; then
    echo "playwright-core is not installed in $here (scripts/deps.sh runs npm ci there): skipped"
    exit 77
fi
if [ ! -x "${SNACK_CHROMIUM:-/usr/bin/chromium}" ]; then
    echo "Chromium is not installed (scripts/deps.sh installs Debian's): skipped"
    exit 77
fi
# Headless Chromium on a software rasteriser has been seen, once, to lose its page under a loaded machine
# ("Target page, context or browser has been closed") in a run whose every check so far had passed. Such a
# run is taken again once, saying so; a failed check, or a second loss, fails the test.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
node "$here/$script" "$@" 2>&1 | tee "$out"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && grep -q "has been closed" "$out" &&
   ! grep "^FAILED: " "$out" | grep -v -q "has been closed"; then
    echo "== the browser lost the page under the check; running it once more =="
    node "$here/$script" "$@"
    status=$?
fi
exit "$status"
