#!/usr/bin/env bash
# Runs a Windows test program through Wine in the private prefix of the test run
# (TAV_TEST_STATE), with the private display when the test asks for one (TAV_NEEDS_DISPLAY=1).
set -eu
state=${TAV_TEST_STATE:-$(cd "$(dirname "$1")" && pwd)/test-state}
. "$(dirname "$0")/wine-env.sh" "$state"
if [ "${TAV_NEEDS_DISPLAY:-0}" = 1 ] && [ -f "$state/display" ]; then
    export DISPLAY=$(cat "$state/display")
else
    unset DISPLAY
fi
exec wine "$@"
