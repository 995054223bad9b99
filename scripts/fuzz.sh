#!/usr/bin/env bash
# A short fuzz pass over the parsers of outside data (pictures, stored pictures, picture lists, the localization
# archive), SECONDS in all (default 60): builds the driver, runs our own picture readers natively with
# AddressSanitizer and UndefinedBehaviorSanitizer for a quarter of the time (when the machine has a native g++), then
# tests/fuzz's Windows driver through Wine in a private prefix under BUILD_DIR/fuzz-state for the rest. Exit code 0
# when nothing crashed, hung, over-allocated, read out of bounds or raised the wrong error; the inputs of any finding
# are saved in BUILD_DIR/fuzz-findings. FUZZ_SEED=N repeats a run's mutations; further arguments go to the Windows
# driver (--memory-mb N, --hang-ms N).
#   scripts/fuzz.sh [SECONDS] [driver options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-60}
shift || true
# Configured (and everything built) by build.sh when the build folder is new; then only the driver and its seeds.
if [ ! -f "$build/build.ninja" ]; then
    "$root/scripts/build.sh"
fi
cmake --build "$build" --target parser_fuzz -- -j"$(nproc)"

findings="$build/fuzz-findings"
rm -rf "$findings"
mkdir -p "$findings"
seed=${FUZZ_SEED:-$(date +%s)}
native_seconds=$(( seconds / 4 > 5 ? seconds / 4 : 5 ))
wine_seconds=$(( seconds - native_seconds > 10 ? seconds - native_seconds : 10 ))

status=0
native="$build/fuzz-native/native_fuzz"
mkdir -p "$(dirname "$native")"
if command -v g++ >/dev/null && g++ -std=c++20 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all \
        -I"$root/platform" -I"$root/tests/fuzz" "$root/tests/fuzz/native_fuzz.cpp" \
        "$root/platform/Platform.PictureFormats.cpp" -o "$native" 2>"$build/fuzz-native/build.log"; then
    "$native" "$build/fuzz-seeds" "$root/tests/fuzz/cases" "$native_seconds" "$seed" "$findings" || status=$?
else
    echo "fuzz: no native g++ with sanitizers here; the native pass is skipped (see $build/fuzz-native/build.log)"
    wine_seconds=$seconds
fi

state="$build/fuzz-state"
mkdir -p "$state"
bash "$root/tests/support/wine-prefix.sh" setup "$state" >/dev/null
trap 'bash "$root/tests/support/wine-prefix.sh" cleanup "$state" >/dev/null' EXIT
. "$root/tests/support/wine-env.sh" "$state"
unset DISPLAY
wine "$build/tests/fuzz/parser_fuzz.exe" \
    --seeds "$(winepath -w "$build/fuzz-seeds")" \
    --cases "$(winepath -w "$root/tests/fuzz/cases")" \
    --findings "$(winepath -w "$findings")" \
    --seconds "$wine_seconds" --seed "$seed" "$@" </dev/null || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz: findings (exit code $status); inputs in $findings" >&2
fi
exit "$status"
