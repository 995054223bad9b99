#!/usr/bin/env bash
# Creates (once) and starts, or stops, a private Wine prefix of a test run.
#   wine-prefix.sh setup STATE_DIR [display] | cleanup STATE_DIR [display]
# With "display", the prefix for window tests: STATE_DIR/display must name the running private X display.
set -euo pipefail
action=${1:?setup|cleanup}
state=${2:?state dir}
kind=${3:-}
mkdir -p "$state"
. "$(dirname "$0")/wine-env.sh" "$state" "$kind"
if [ "$kind" = display ] && [ "$action" = setup ]; then
    export DISPLAY=$(cat "$state/display")
else
    unset DISPLAY
fi

case "$action" in
setup)
    if [ ! -f "$WINEPREFIX/.tav-ready" ]; then
        rm -rf "$WINEPREFIX"
        # Detached server first, so no program inherits our stdout through it.
        wineserver -p </dev/null >/dev/null 2>&1 || true
        wine wineboot -i </dev/null >"$WINEPREFIX.wineboot.log" 2>&1
        fonts="$WINEPREFIX/drive_c/windows/Fonts"
        mkdir -p "$fonts"
        cp -n /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
        # The user's folders link to the host's home folder: make them real folders of this prefix, so
        # that prefixes (and test runs) never share a desktop or documents.
        for link in "$WINEPREFIX"/drive_c/users/*/*; do
            if [ -L "$link" ]; then rm -f "$link"; mkdir -p "$link"; fi
        done
        # No window manager under Xvfb: unmanaged, undecorated windows close without stalls.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1
        touch "$WINEPREFIX/.tav-ready"
    fi
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # System programs this Wine lacks but Windows has (built with the tests, next to the state folder).
    for tool in timeout.exe; do
        built="$state/../tests/$tool"
        target="$WINEPREFIX/drive_c/windows/system32/$tool"
        if [ -f "$built" ] && ! cmp -s "$built" "$target"; then cp "$built" "$target"; fi
    done
    # The prefix's background processes (services, the desktop) start with the first program: start them
    # here, detached, so that they do not inherit (and hold open) the output pipe of the first test.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    echo "wine prefix ready: $WINEPREFIX"
    ;;
cleanup)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    echo "wine server stopped: $WINEPREFIX"
    ;;
*)
    echo "unknown action $action" >&2; exit 2 ;;
esac
