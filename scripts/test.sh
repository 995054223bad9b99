#!/usr/bin/env bash
# Builds and runs every test through Wine (private prefix under BUILD_DIR/test-state).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
cd "$build"
# A failed test runs once more: under Wine on a loaded machine, one test in a few hundred runs has been seen to hang
# (platform.threads_test, destroying a worker that synchronises); a real fault fails both times.
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@"
