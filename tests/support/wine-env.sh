# Sourced by the test scripts: the environment of a private Wine prefix under STATE_DIR.
# Usage: . wine-env.sh STATE_DIR [display]
# Programs that open windows run in a prefix of their own ("display"), whose desktop process was started
# with the private X display; every other program runs in a prefix that never had a display.
TAV_STATE_DIR=$(cd "${1:?state dir}" && pwd)
if [ "${2:-}" = display ]; then
    export WINEPREFIX="$TAV_STATE_DIR/wineprefix-display"
else
    export WINEPREFIX="$TAV_STATE_DIR/wineprefix"
fi
export WINEARCH=win64
export WINEDEBUG=-all
# No Gecko/Mono installers, and no menu entries or launchers written into the host's home folder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LANG=C.UTF-8
