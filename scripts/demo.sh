#!/usr/bin/env bash
# Builds, creates a demo Pebblenote installation (per user) in a private Wine prefix and opens the
# uninstaller on it: without arguments the wizard, otherwise with them (e.g. -silent, -language de, -help).
# Headless (no DISPLAY) it saves a screenshot of the window that opens and then closes it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
state=$build/demo-state
support=$root/tests/support

"$root/scripts/build.sh"
mkdir -p "$state"
own_display=0
if [ -z "${DISPLAY:-}" ]; then
    "$support/xvfb.sh" start "$state" >/dev/null
    own_display=1
else
    echo "$DISPLAY" >"$state/display"
fi
export DISPLAY=$(cat "$state/display")
# The prefix's desktop must start on the display, or the program cannot open its window later.
"$support/wine-prefix.sh" setup "$state" display
. "$support/wine-env.sh" "$state" display

fixture=$build/tests/PebblenoteFixture.exe
wine "$fixture" remove >/dev/null
echo "== demo installation"
wine "$fixture" create user </dev/null | tr -d '\r'

echo "== TavsUninstaller.exe $*"
set +e
if [ "$own_display" = 1 ]; then
    # Headless: let the window come up and its page slide in, keep a screenshot, then close it as a user does
    # (Alt+F4 goes through the program's exit routine); whatever still runs after that is ended.
    wine cmd /c "$(winepath -w "$build/TavsUninstaller.exe")" "$@" </dev/null &
    pid=$!
    shown=0
    for _ in $(seq 1 40); do
        kill -0 "$pid" 2>/dev/null || break
        if xdotool search --name "Pebblenote" >/dev/null 2>&1; then shown=1; break; fi
        sleep 0.5
    done
    if kill -0 "$pid" 2>/dev/null; then
        [ "$shown" = 1 ] && sleep 3
        import -window root "$state/uninstaller.png" && echo "screenshot: $state/uninstaller.png"
        xdotool key alt+F4 >/dev/null 2>&1 || true
        for _ in $(seq 1 10); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
        kill -0 "$pid" 2>/dev/null && wineserver -k
    fi
    wait "$pid"; code=$?
else
    wine cmd /c "$(winepath -w "$build/TavsUninstaller.exe")" "$@" </dev/null
    code=$?
fi
set -e
echo "== exit code $code"
echo "== what is left"
wine "$fixture" status user </dev/null | tr -d '\r'
"$support/wine-prefix.sh" cleanup "$state" display >/dev/null
if [ "$own_display" = 1 ]; then "$support/xvfb.sh" stop "$state" >/dev/null; fi
