#!/usr/bin/env bash
# Builds the web preset for the web tests (a CTest fixture); skipped (77) when this machine has no emscripten.
set -euo pipefail
cd "$1"
if ! command -v emcc > /dev/null; then
    echo "emscripten (emcc) is not installed: the web build and its tests are skipped (scripts/deps.sh installs it)"
    exit 77
fi
export NODE_PATH=/usr/share/nodejs
cmake --preset web > build-web-configure.log 2>&1 || { cat build-web-configure.log; exit 1; }
rm -f build-web-configure.log
cmake --build --preset web
