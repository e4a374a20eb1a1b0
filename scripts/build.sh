#!/usr/bin/env bash
# Configures and builds the project into build/ (the program folder is build/bin/): everything,
# or only the target BUILD_TARGET names (talo_programs: the programs and their folder, no tests).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# BUILD_JOBS narrows the build on a shared machine.
cmake --build build ${BUILD_JOBS:+-j"$BUILD_JOBS"} ${BUILD_TARGET:+--target "$BUILD_TARGET"}
