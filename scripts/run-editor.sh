#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor Talo5.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/bin/Talo5
