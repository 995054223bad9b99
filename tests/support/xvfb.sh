#!/usr/bin/env bash
# Starts or stops the private Xvfb display of a test run; the display name is kept in STATE_DIR/display.
#   xvfb.sh start STATE_DIR | stop STATE_DIR
set -euo pipefail
action=${1:?start|stop}
state=${2:?state dir}
mkdir -p "$state"

case "$action" in
start)
    if [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
        echo "xvfb already running on $(cat "$state/display")"; exit 0
    fi
    for n in $(seq 91 160); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >"$state/xvfb.log" 2>&1 &
        pid=$!
        for _ in $(seq 1 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$pid" 2>/dev/null; then
            echo "$pid" >"$state/xvfb.pid"
            echo ":$n" >"$state/display"
            echo "xvfb on :$n (pid $pid)"
            exit 0
        fi
    done
    echo "could not start Xvfb" >&2; exit 1
    ;;
stop)
    if [ -f "$state/xvfb.pid" ]; then
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
        rm -f "$state/xvfb.pid" "$state/display"
    fi
    echo "xvfb stopped"
    ;;
esac
