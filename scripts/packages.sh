#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    cmake ninja-build python3 ca-certificates g++ clang-format \
    g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev \
    wine wine64 fonts-wine \
    xvfb xauth imagemagick x11-apps xdotool \
    googletest >/dev/null
