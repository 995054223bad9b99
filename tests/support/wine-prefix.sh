#!/usr/bin/env bash
# Creates (once) and starts, or stops, the private Wine prefix of a test run.
#   wine-prefix.sh setup STATE_DIR | cleanup STATE_DIR
set -euo pipefail
action=${1:?setup|cleanup}
state=${2:?state dir}
mkdir -p "$state"
. "$(dirname "$0")/wine-env.sh" "$state"

case "$action" in
setup)
    if [ ! -f "$WINEPREFIX/.tav-ready" ]; then
        rm -rf "$WINEPREFIX"
        # Detached server first, so no program inherits our stdout through it.
        wineserver -p </dev/null >/dev/null 2>&1 || true
        DISPLAY= wine wineboot -i </dev/null >"$state/wineboot.log" 2>&1
        fonts="$WINEPREFIX/drive_c/windows/Fonts"
        mkdir -p "$fonts"
        cp -n /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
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
    # The prefix's background services start with the first program: start them here, detached, so that
    # they do not inherit (and hold open) the output pipe of whichever test happens to run first.
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
    echo "wine prefix ready: $WINEPREFIX"
    ;;
cleanup)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    echo "wine server stopped"
    ;;
*)
    echo "unknown action $action" >&2; exit 2 ;;
esac
