#!/usr/bin/env bash
# Builds and runs every test through Wine (private prefix under BUILD_DIR/test-state).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
