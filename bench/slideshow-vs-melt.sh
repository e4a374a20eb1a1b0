#!/usr/bin/env bash
# The slideshow made through the editor's path (slideshow_bench's DVD show: 20 photos, 60 s PAL
# DVD, 1 s cross fades, MP3 music) against melt's show of the same shape and against ffmpeg's
# floor (the same frame count of already decoded frames and the music encoded with
# -target pal-dvd). Each is timed as a whole process, start-up and exit included, in turn
# (editor, melt, floor, editor, melt, floor ...), once on all cores and once on two
# (taskset -c 0,1). Prints the medians and the median of the pairwise ratios.
#
#   bench/slideshow-vs-melt.sh [BUILD_DIR]      (BUILD_DIR defaults to build/, configured with
#                                                 -DTALO_BUILD_BENCH=ON)
#   PAIRS=5 ROUNDS="all two" bench/slideshow-vs-melt.sh
#   MESH=0 bench/slideshow-vs-melt.sh           (the editor's photos joined by the mesh transition
#                                                 of kind 0 instead of cross fades; melt's stay)
#
# melt (Debian package "melt") is optional: without it the editor is timed against the floor only.
# TALO_SLIDESHOW_INPUTS=folder keeps the generated inputs between calls.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
bench="$build/bench/slideshow_bench"
pairs="${PAIRS:-3}"
rounds="${ROUNDS:-all two}"
frames=1500 # 60 s at 25 frames a second

if [ ! -x "$bench" ]; then
    echo "no $bench: configure with -DTALO_BUILD_BENCH=ON and build the slideshow_bench target" >&2
    exit 2
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 2; }
have_melt=1
if ! command -v melt >/dev/null; then
    have_melt=0
    echo "melt is not installed (Debian package melt): the editor is timed against the floor only"
fi

inputs="${TALO_SLIDESHOW_INPUTS:-}"
made_inputs=0
if [ -z "$inputs" ]; then
    inputs="$(mktemp -d "${TMPDIR:-/tmp}/talo-vs-melt.XXXXXX")"
    made_inputs=1
fi
cleanup() { if [ "$made_inputs" = 1 ]; then rm -rf "$inputs"; fi; }
trap cleanup EXIT
export TALO_SLIDESHOW_INPUTS="$inputs"
if [ -n "${MESH:-}" ]; then export TALO_SLIDESHOW_MESH="$MESH"; fi

# The benchmark makes the inputs (photos, MP3, the raw still) on its first run.
"$bench" --benchmark_filter=^BM_Floor/720/ >/dev/null 2>&1 ||
    { echo "slideshow_bench could not make the inputs in $inputs" >&2; exit 1; }

editor_cmd=("$bench" "--benchmark_filter=^BM_Show/720/")

# melt: the photos in a playlist, each 2 s at rest, joined by 25-frame luma dissolves (a clip
# overlaps its neighbours by the dissolve), the last one 3 s; the music as an audio track; the
# avformat consumer with the DVD settings of ffmpeg's -target pal-dvd, rendering every frame.
melt_cmd=(melt -silent -quiet -profile dv_pal "$inputs/photo0.jpg" in=0 out=74)
for i in $(seq 1 19); do
    melt_cmd+=("$inputs/photo$i.jpg" in=0 out=99 -mix 25 -mixer luma)
done
melt_cmd+=(-audio-track "$inputs/music.mp3" in=0 "out=$((frames - 1))"
    -consumer "avformat:$inputs/melt.mpg" real_time=-1 f=dvd vcodec=mpeg2video acodec=ac3
    b=6000k maxrate=9000k minrate=0 bufsize=1835008 packetsize=2048 muxrate=10080000 ab=448k
    ar=48000 g=15 s=720x576 r=25)

floor_cmd=(ffmpeg -nostdin -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size 720x576
    -framerate 25 -stream_loop -1 -i "$inputs/still720.rgb" -i "$inputs/music.mp3"
    -frames:v "$frames" -target pal-dvd "$inputs/floor.mpg")

# Seconds of wall time one whole process takes; a failing run stops the script.
seconds_of() {
    local start=$EPOCHREALTIME
    if ! "$@" >"$inputs/last.log" 2>&1; then
        echo "failed: $*" >&2
        cat "$inputs/last.log" >&2
        exit 1
    fi
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "inputs: $inputs; $pairs pairs a round; load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $rounds; do
    pin=()
    label="all $(nproc) cores"
    if [ "$round" = two ]; then
        pin=(taskset -c 0,1)
        label="two cores (taskset -c 0,1)"
    fi
    editor=() melt=() floor=() vs_melt=() vs_floor=()
    for _ in $(seq "$pairs"); do
        e=$(seconds_of "${pin[@]}" "${editor_cmd[@]}")
        editor+=("$e")
        if [ "$have_melt" = 1 ]; then
            m=$(seconds_of "${pin[@]}" "${melt_cmd[@]}")
            melt+=("$m")
            vs_melt+=("$(ratio "$e" "$m")")
        fi
        f=$(seconds_of "${pin[@]}" "${floor_cmd[@]}")
        floor+=("$f")
        vs_floor+=("$(ratio "$e" "$f")")
    done
    echo "== $label, load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
    printf '  editor %6.2f s   (runs: %s)\n' "$(median "${editor[@]}")" "${editor[*]}"
    if [ "$have_melt" = 1 ]; then
        printf '  melt   %6.2f s   (runs: %s)\n' "$(median "${melt[@]}")" "${melt[*]}"
    fi
    printf '  floor  %6.2f s   (runs: %s)\n' "$(median "${floor[@]}")" "${floor[*]}"
    if [ "$have_melt" = 1 ]; then
        m=$(median "${vs_melt[@]}")
        printf '  editor time / melt time:  %s  (pairs: %s; speed against melt %s)\n' \
            "$m" "${vs_melt[*]}" "$(ratio 1 "$m")"
    fi
    printf '  editor time / floor time: %s  (pairs: %s)\n' "$(median "${vs_floor[@]}")" \
        "${vs_floor[*]}"
done
