# Sourced by the test scripts: the environment of the private Wine prefix under STATE_DIR.
# Usage: . wine-env.sh STATE_DIR
TAV_STATE_DIR=$(cd "${1:?state dir}" && pwd)
export WINEPREFIX="$TAV_STATE_DIR/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8
