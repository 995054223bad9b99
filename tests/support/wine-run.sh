#!/usr/bin/env bash
# Runs a Windows test program through Wine in the private prefix of the test run (TAV_TEST_STATE); a test
# that opens windows (TAV_NEEDS_DISPLAY=1) runs in the display prefix with the private X display.
set -eu
state=${TAV_TEST_STATE:-$(cd "$(dirname "$1")" && pwd)/test-state}
if [ "${TAV_NEEDS_DISPLAY:-0}" = 1 ]; then
    . "$(dirname "$0")/wine-env.sh" "$state" display
    export DISPLAY=$(cat "$state/display")
else
    . "$(dirname "$0")/wine-env.sh" "$state"
    unset DISPLAY
fi
exec wine "$@"
