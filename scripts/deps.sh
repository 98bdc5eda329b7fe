# Installs the Debian packages the build needs, once, when any is missing (sourced by the scripts).

# What building and running the game needs (scripts/play); the benchmarks' library too, as the release
# tree configures them.
snack_play_packages=(cmake ninja-build g++ pkg-config libbenchmark-dev libglm-dev nlohmann-json3-dev libstb-dev
                     libsdl2-dev libcurl4-openssl-dev fonts-dejavu-core libgles-dev libegl-dev libgl1-mesa-dri)

# Installs the packages named that are missing.
snack_install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}

# Only what the game needs.
snack_install_play_deps() {
    snack_install_packages "${snack_play_packages[@]}" "$@"
}

# Everything: the game, the tests (X server, screenshots), the web build and its browser tests.
snack_install_deps() {
    local pkgs=("${snack_play_packages[@]}" libgtest-dev libgmock-dev
                xvfb xdotool imagemagick x11-utils desktop-file-utils
                emscripten binaryen fonttools zopfli brotli chromium gnuplot-nox
                "$@")
    # The web build's tests run under node and drive Chromium through an npm package; a node from
    # elsewhere brings its own npm, which Debian's npm package would conflict with.
    command -v npm > /dev/null || pkgs+=(npm)
    snack_install_packages "${pkgs[@]}"
}

# The npm packages of the browser checks, pinned in tests/web/package-lock.json (sourced scripts call it after
# snack_install_deps).
snack_install_web_test_deps() {
    # Installed again whenever the lock file has changed since the last install (a stamp of its hash).
    local want
    want=$(sha256sum tests/web/package-lock.json | cut -d' ' -f1)
    [ "$(cat tests/web/node_modules/.snack-lock 2>/dev/null)" = "$want" ] && return 0
    (cd tests/web && npm ci --no-audit --no-fund) && echo "$want" > tests/web/node_modules/.snack-lock
}
