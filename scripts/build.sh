#!/usr/bin/env bash
# Configures (once) and builds everything into BUILD_DIR (default: build/).
# With CI=true in the environment (as CI services set it) warnings are errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
options=()
if [ "${CI:-}" = true ]; then
    options+=(-DTAV_WARNINGS_AS_ERRORS=ON)
fi
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" "${options[@]}"
elif [ ${#options[@]} -gt 0 ]; then
    cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
fi
cmake --build "$build" -- -j"$(nproc)"
