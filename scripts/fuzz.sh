#!/usr/bin/env bash
# A short fuzz pass over the parsers of outside data (pictures, stored pictures, picture lists, the localization
# archive): builds, then runs tests/fuzz's driver through Wine in a private prefix under BUILD_DIR/fuzz-state for
# SECONDS (default 60). Exit code 0 when nothing crashed, hung, over-allocated or raised the wrong error; the inputs
# of any finding are saved in BUILD_DIR/fuzz-findings. Further arguments go to the driver (--seed N, --memory-mb N,
# --hang-ms N).
#   scripts/fuzz.sh [SECONDS] [driver options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-60}
shift || true
"$root/scripts/build.sh"

state="$build/fuzz-state"
findings="$build/fuzz-findings"
mkdir -p "$state"
rm -rf "$findings"
bash "$root/tests/support/wine-prefix.sh" setup "$state" >/dev/null
trap 'bash "$root/tests/support/wine-prefix.sh" cleanup "$state" >/dev/null' EXIT
. "$root/tests/support/wine-env.sh" "$state"
unset DISPLAY

status=0
wine "$build/tests/fuzz/parser_fuzz.exe" \
    --seeds "$(winepath -w "$build/fuzz-seeds")" \
    --cases "$(winepath -w "$root/tests/fuzz/cases")" \
    --findings "$(winepath -w "$findings")" \
    --seconds "$seconds" "$@" </dev/null || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz: findings (exit code $status); inputs in $findings" >&2
fi
exit "$status"
