#!/usr/bin/env bash
# Builds and runs the benchmarks through Wine in a private prefix (BUILD_DIR/bench-state) and prints
# their figures.
#   bench/run.sh                      every benchmark with its defaults
#   bench/run.sh removal [ARGS...]    one benchmark (removal, processes, paint, idle, glide, wizard), e.g.
#                                     bench/run.sh removal --rounds 5 --mode step --skip-rd
#                                     bench/run.sh processes --instances 50 --calls 200
#                                     bench/run.sh paint --rounds 15 --frames 50
#                                     bench/run.sh idle --seconds 10
#                                     bench/run.sh glide --glides 20 --work-ms 1
#                                     bench/run.sh wizard --rounds 10 --uninstalls 4
# BUILD_DIR (default: build) is the build folder, BUILD_JOBS (default: every core) the build's parallel jobs.
# The paint, idle, glide and wizard benchmarks open windows: they run on a private Xvfb display, in a prefix of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
state=$build/bench-state
support=$root/tests/support

mkdir -p "$state"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        >"$state/build.log" 2>&1 || { cat "$state/build.log"; exit 1; }
fi
cmake --build "$build" --target benchmarks -- -j"${BUILD_JOBS:-$(nproc)}" >>"$state/build.log" 2>&1 ||
    { cat "$state/build.log"; exit 1; }

declare -A programs=([removal]=removal_bench [processes]=process_check_bench [paint]=paint_bench [idle]=idle_bench [glide]=glide_bench [wizard]=wizard_bench)
if [ $# -eq 0 ]; then
    selected=(removal processes paint idle glide wizard)
    args=()
else
    selected=("$1")
    shift
    args=("$@")
    if [ -z "${programs[${selected[0]}]:-}" ]; then
        echo "unknown benchmark ${selected[0]} (removal, processes, paint, idle, glide, wizard)" >&2
        exit 2
    fi
fi

"$support/wine-prefix.sh" setup "$state" >/dev/null
trap '"$support/wine-prefix.sh" cleanup "$state" >/dev/null' EXIT
. "$support/wine-env.sh" "$state"
unset DISPLAY   # nothing here opens a window

# Windows need a display: a private Xvfb and the display prefix, started only when a benchmark asks for them.
display_started=0
start_display() {
    [ $display_started = 1 ] && return
    "$support/xvfb.sh" start "$state" >/dev/null
    "$support/wine-prefix.sh" setup "$state" display >/dev/null
    display_started=1
}
stop_display() {
    [ $display_started = 1 ] || return 0
    "$support/wine-prefix.sh" cleanup "$state" display >/dev/null
    "$support/xvfb.sh" stop "$state" >/dev/null
}
trap 'stop_display; "$support/wine-prefix.sh" cleanup "$state" >/dev/null' EXIT

status=0
for name in "${selected[@]}"; do
    echo "== $name"
    if [ "$name" = paint ] || [ "$name" = idle ] || [ "$name" = glide ] || [ "$name" = wizard ]; then
        start_display
        (. "$support/wine-env.sh" "$state" display
         export DISPLAY=$(cat "$state/display")
         wine "$build/bench/${programs[$name]}.exe" "${args[@]}" </dev/null | sed -u 's/\r$//') || status=1
    else
        wine "$build/bench/${programs[$name]}.exe" "${args[@]}" </dev/null | sed -u 's/\r$//' || status=1
    fi
done
exit $status
