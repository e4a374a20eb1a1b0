#!/usr/bin/env bash
# Configures and builds the whole project into build/ (the program folder is build/bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
# BUILD_JOBS narrows the build on a shared machine.
cmake --build build ${BUILD_JOBS:+-j"$BUILD_JOBS"}
