#!/usr/bin/env bash
# The whole suite under AddressSanitizer with UndefinedBehaviorSanitizer (build-asan/), then the
# tests of the programs' threads under ThreadSanitizer (build-tsan/): the media library, player
# and music tests, and the picture and timeline tests, where photos are decoded and composed side
# by side.
#   scripts/sanitize.sh [asan] [tsan]        (default: both)
# Reports that lie wholly inside third-party libraries are suppressed by the files in
# scripts/sanitize/; anything else fails the run. CI runs the plain suite only.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)

scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless
jobs="${JOBS:-$(nproc)}"
status=0

for kind in "${kinds[@]}"; do
    case "$kind" in
    asan)
        cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTALO_SANITIZE=address >/dev/null
        cmake --build build-asan -j"$jobs"
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
        # The leak checker's own thread walk crashes ("Tracer caught signal 11") on the dynamic
        # thread-local blocks it records from __tls_get_addr in some test programs (a run of the
        # dialog and player tests); without that record it scans fewer roots, which can only add
        # reports, never hide one.
        export LSAN_OPTIONS="suppressions=$root/scripts/sanitize/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/sanitize/ubsan.supp"
        ctest --test-dir build-asan --output-on-failure --timeout 1200 -j"$jobs" || status=1
        unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
        ;;
    tsan)
        cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DTALO_SANITIZE=thread >/dev/null
        # Qt locks with futexes ThreadSanitizer cannot see, so allocations that Qt's pooled
        # threads pass between them would look like races: calls from libraries that were
        # not built with it are not watched. This holds for the build too, which runs the
        # resource generator (its pictures are drawn on Qt's pooled threads).
        # A test that starts an outside program (DVD authoring) has Qt clone this process in the
        # manner of vfork: the child runs in the parent's memory, on the starting thread's
        # sanitizer state, until it execs. Afterwards ThreadSanitizer's record of that thread
        # is wrong (its later locks no longer order its writes), and the program's later tests
        # would report races that are not there. Such a test runs alone in a process of its own, the rest of its program in
        # another; the child is not stopped for having been forked from threads.
        export TSAN_OPTIONS="halt_on_error=1:die_after_fork=0:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$root/scripts/sanitize/tsan.supp"
        # Only the test programs it runs, and what they need (the timeline tests need the
        # program folder).
        cmake --build build-tsan -j"$jobs" --target medialib_tests player_tests makeok_tests \
            pictures_tests timeline_tests
        starters="MakingFile.DvdSizeMoviesPassDvdAuthoring"
        # The media library's, the editor's player, the music, the picture and the timeline
        # tests: each program runs whole (bar the starters), so its threads meet as in use; a
        # report ends it and names the test. One line a run: program, log name, test filter.
        printf '%s\n' "medialib_tests medialib -$starters" "medialib_tests medialib-starters $starters" \
            "player_tests player *" "makeok_tests makeok *" "pictures_tests pictures *" \
            "timeline_tests timeline *" |
            xargs -P"$jobs" -L1 sh -c 'build-tsan/tests/$0 --gtest_filter="$2" >build-tsan/$1.log 2>&1 \
                && echo "$1: clean" || { echo "$1: FAILED, see build-tsan/$1.log"; exit 1; }' ||
            status=1
        unset TSAN_OPTIONS
        ;;
    *)
        echo "unknown kind $kind (asan or tsan)" >&2
        exit 2
        ;;
    esac
done
exit $status
