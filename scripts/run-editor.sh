#!/usr/bin/env bash
# Installs what is missing, builds the programs and their folder (not the tests), and starts the
# editor Talo5.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_TARGET=talo_programs scripts/build.sh
exec build/bin/Talo5
