#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; non-zero when a test fails.
# Arguments go to the configure step (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
export SDL_AUDIODRIVER=dummy
export EGL_PLATFORM=surfaceless
# CTEST_JOBS narrows the run on a shared machine.
ctest --test-dir build --output-on-failure --timeout 600 -j"${CTEST_JOBS:-$(nproc)}"
