# Installs the Debian packages the build needs, once, when any is missing (sourced by the scripts).
snack_install_deps() {
    local pkgs=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
                libglm-dev nlohmann-json3-dev libstb-dev libsdl2-dev libcurl4-openssl-dev fonts-dejavu-core
                libgles-dev libegl-dev libgl1-mesa-dri xvfb xdotool imagemagick x11-utils desktop-file-utils
                emscripten fonttools chromium gnuplot-nox
                "$@")
    # The web build's tests run under node and drive Chromium through an npm package; a node from
    # elsewhere brings its own npm, which Debian's npm package would conflict with.
    command -v npm > /dev/null || pkgs+=(npm)
    local missing=()
    for p in "${pkgs[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}
