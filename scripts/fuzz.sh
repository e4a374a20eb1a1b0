#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/ and runs each for SECONDS seconds, one process each.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 600 seconds, every target)
#   scripts/fuzz.sh --build-only              (builds the targets and runs none, as CI does)
# FUZZ_JOBS (default: every target at once) is how many targets run at the same time; on a
# shared machine run it under `nice -n 19` with a few jobs.
# FUZZ_TIMEOUT (default 120) is how many seconds one input may take before it counts as a hang;
# it is wall time, so a busy machine needs it generous.
# A target starts from its seeds (tests/fuzz/corpus/<target>) and the inputs earlier runs found
# (build-fuzz/corpus/<target>); crashes are kept in build-fuzz/findings/<target>/ and logs in
# build-fuzz/logs/. A crash input that shows a mended fault goes into the seed folder, where
# CTest replays it on every build. Non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true

scripts/install-deps.sh --fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALO_FUZZ=ON >/dev/null
cmake --build build-fuzz --target fuzz_targets
[ "$seconds" = --build-only ] && exit 0

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for folder in tests/fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
fi

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
mkdir -p build-fuzz/logs
jobs="${FUZZ_JOBS:-${#targets[@]}}"

# Runs one target to its end and says how it went; non-zero on a finding.
run_target() {
    local target="$1"
    local log="build-fuzz/logs/$target.log"
    mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
    if build-fuzz/fuzz/"fuzz_$target" "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" \
        -max_total_time="$seconds" -timeout="${FUZZ_TIMEOUT:-120}" -rss_limit_mb=2560 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target/" >"$log" 2>&1; then
        echo "$target: no finding; $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -1)"
    else
        echo "$target: FINDING, see $log"
        return 1
    fi
}

status=0
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n || status=1
        running=$((running - 1))
    fi
    run_target "$target" &
    running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
    wait -n || status=1
    running=$((running - 1))
done
exit $status
