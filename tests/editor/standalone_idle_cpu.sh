#!/usr/bin/env bash
# The CPU that the Standalone app takes with its editor open and idle, on a private X server,
# over 30 s (user + system time of the process, as a share of one core). Prints the figure with
# the machine's load and whether it meets the 0.5 % target, and fails at the limit (default 2 %).
# It also fails when the idle app wakes more often than WAKE_LIMIT times a second over all its
# threads (default 40): a timer left ticking at a display's rate shows there long before it
# shows as CPU on a busy machine.
#
# Usage: standalone_idle_cpu.sh STANDALONE_BINARY [SECONDS] [LIMIT_PERCENT] [WAKE_LIMIT]
set -uo pipefail

app="${1:?usage: $0 STANDALONE_BINARY [SECONDS] [LIMIT_PERCENT] [WAKE_LIMIT]}"
seconds="${2:-30}"
limit="${3:-2}"
wake_limit="${4:-40}"

if [ -z "${VORN_UNDER_XVFB:-}" ]; then
    export VORN_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
fi

work="$(mktemp -d)"
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && { kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/app.log" ] && { echo "--- app.log"; tail -n 30 "$work/app.log"; } >&2
    exit 1
}

command -v xwininfo >/dev/null || fail "xwininfo is missing (scripts/install-deps.sh installs x11-utils)"
[ -x "$app" ] || fail "$app is not a built Standalone app"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME"

"$app" > "$work/app.log" 2>&1 &
app_pid=$!

# The app's window (its own title bar and notice above the 1000 x 540 editor), on screen.
shown=""
for _ in $(seq 150); do
    kill -0 "$app_pid" 2>/dev/null || fail "the app exited"
    id="$(xwininfo -root -tree 2>/dev/null | awk '/"Vorn": \("Vorn"/ { print $1; exit }')"
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
        shown=yes
        break
    fi
    sleep 0.2
done
[ -n "$shown" ] || fail "the app's window did not show within 30 s"
xwininfo -id "$id" | grep -E 'Width|Height' | tr -s ' ' | tr '\n' ' '; echo

# Start-up work (typeface parsing, the first paints, the audio device scan) ends soon after the
# window shows; measure from a little later.
sleep 3

# shellcheck source=tests/editor/idle_measure.sh
source "$(dirname "$0")/idle_measure.sh"
idle_measure "$app_pid" "$seconds" || fail "the app exited while measured"
read -r wakes_before before wakes_after after < "$work/idle.totals"
hz="$idle_hz"

percent="$(awk -v a="$before" -v b="$after" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * (b - a) / hz / s }')"
load="$(cut -d ' ' -f 1 /proc/loadavg)"
verdict="$(awk -v p="$percent" 'BEGIN { print (p < 0.5 ? "meets" : "misses") }')"
wakes="$(awk -v a="$wakes_before" -v b="$wakes_after" -v s="$seconds" 'BEGIN { printf "%.0f", (b - a) / s }')"
echo "Standalone with its editor open and idle: ${percent} % of one core over ${seconds} s," \
     "${wakes} wake-ups a second (${verdict} the 0.5 % target; load average ${load}; fails at ${limit} %" \
     "or ${wake_limit} wake-ups a second)"
echo "Wake-ups a second and CPU by thread:"
idle_by_thread "$work/idle.before" "$work/idle.after" "$seconds" |
    awk '{ printf "  %-20s %6d  %5.2f %%\n", $2, $3, $4 }'
awk -v p="$percent" -v l="$limit" 'BEGIN { exit !(p < l) }' || fail "idle CPU ${percent} % is not under ${limit} %"
[ "$wakes" -le "$wake_limit" ] || fail "the idle app wakes ${wakes} times a second, more than ${wake_limit}"
