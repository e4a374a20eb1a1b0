#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Idempotent: when everything is present it returns without touching apt.
#   scripts/install-deps.sh [--fuzz]   (--fuzz: also clang with libFuzzer, for scripts/fuzz.sh)
set -euo pipefail

PACKAGES=(
    # tool chain
    build-essential cmake ninja-build ccache pkg-config git
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # platform libraries
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
    qt6-translations-l10n
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
    libyuv-dev
    libsdl2-dev
    libegl-dev libgl-dev libopengl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri mesa-utils
    libglm-dev
    libjpeg62-turbo-dev
    # checks that DVD-size movies are what DVD authoring accepts
    dvdauthor
    # fonts that stand in for the Chinese faces named in files
    fonts-wqy-zenhei fonts-wqy-microhei fonts-arphic-uming fonts-arphic-ukai fontconfig
    # looking at the windows without a desktop
    xvfb xauth
    # the floor the slideshow benchmark measures against
    ffmpeg
)

# Only for fuzzing (scripts/fuzz.sh); CI does without.
if [ "${1:-}" = "--fuzz" ]; then
    PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
