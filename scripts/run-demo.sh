#!/usr/bin/env bash
# Runs the program against a demo terminal: installs what is needed, builds,
# starts the terminal simulator with the demo image on 127.0.0.1, points
# build/bin/config.ini at it (with a saved connection for it) and starts
# VostrelUtility2. The simulator stops when the program exits.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh

BIN="${BUILD_DIR:-build}/bin"
LOG="$(mktemp)"
SIM_PID=""
cleanup() {
    if [ -n "$SIM_PID" ] && kill -0 "$SIM_PID" 2>/dev/null; then
        kill "$SIM_PID" 2>/dev/null || true
        wait "$SIM_PID" 2>/dev/null || true
    fi
    rm -f "$LOG"
}
trap cleanup EXIT INT TERM

# Port 0: the simulator takes a free port on 127.0.0.1 and prints it.
"$BIN/vostrel-termsim" --port 0 --image demo >"$LOG" 2>&1 &
SIM_PID=$!
PORT=""
for _ in $(seq 1 100); do
    PORT="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$LOG" | head -n 1)"
    [ -n "$PORT" ] && break
    if ! kill -0 "$SIM_PID" 2>/dev/null; then
        echo "the simulator did not start:" >&2
        cat "$LOG" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$PORT" ]; then
    echo "the simulator did not report its port" >&2
    exit 1
fi
echo "demo terminal on 127.0.0.1:$PORT"

printf '[device]\r\naddress=127.0.0.1\r\nport=%s\r\n[connections]\r\nconnection1=127.0.0.1 (1)\r\n' "$PORT" \
    >"$BIN/config.ini"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    # No screen: run inside a virtual X server.
    xvfb-run -a "$BIN/VostrelUtility2"
else
    "$BIN/VostrelUtility2"
fi
