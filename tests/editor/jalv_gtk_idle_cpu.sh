#!/usr/bin/env bash
# The cost of the Vorn LV2 editor shown and idle in jalv's GTK front end (a third-party LV2 host
# from Debian) on a private X server with a dummy JACK server (which runs blocks of silence the
# whole time), over SECONDS, by thread, beside that of the whole host process:
#   - the plug-in's own threads (every thread not named after the host: JUCE's timer thread and
#     any thread of ours), whose wake-ups are the plug-in's alone;
#   - GTK's main thread, the host's: it runs jalv's own timers and GTK's main loop, and runs the
#     editor's timer callbacks and paints inside jalv's idle calls;
#   - jalv's audio and JACK threads, reported only.
# Fails when the plug-in's threads take LIMIT_PERCENT of a core or more or wake more than
# WAKE_LIMIT times a second, or when GTK's main thread takes MAIN_LIMIT_PERCENT or wakes more
# than MAIN_WAKE_LIMIT times a second (an editor that repaints while nothing moves shows there).
#
# Usage: jalv_gtk_idle_cpu.sh BUILT_LV2_BUNDLE [SECONDS] [LIMIT_PERCENT] [WAKE_LIMIT]
#                             [MAIN_LIMIT_PERCENT] [MAIN_WAKE_LIMIT]
set -uo pipefail

bundle="${1:?usage: $0 BUILT_LV2_BUNDLE [SECONDS] [LIMIT_PERCENT] [WAKE_LIMIT] [MAIN_LIMIT_PERCENT] [MAIN_WAKE_LIMIT]}"
seconds="${2:-20}"
limit="${3:-1}"
wake_limit="${4:-50}"
main_limit="${5:-8}"
main_wake_limit="${6:-130}"

uri="urn:orvane:vorn"
fail_logs="jackd.log jalv.out jalv.err"
# shellcheck source=tests/support/jalv_session.sh
source "$(dirname "$0")/../support/jalv_session.sh"
# shellcheck source=tests/editor/idle_measure.sh
source "$(dirname "$0")/idle_measure.sh"
jalv_session_under_xvfb "$0" "$@"
jalv_session_begin vorn_jalvidle jalv.gtk3 xwininfo
jalv_session_seed_default 1000

jalv_session_show_editor 1000x540

# Start-up work (typefaces, first paints, the panel's first ticks) settles first.
sleep 3

idle_measure "$jalv_pid" "$seconds" || fail "jalv.gtk3 exited while measured"
read -r wakes_before ticks_before wakes_after ticks_after < "$work/idle.totals"
idle_by_thread "$work/idle.before" "$work/idle.after" "$seconds" > "$work/threads"

# By thread: the plug-in's (any name but the host's), GTK's main thread (its id is the
# process's), and the whole process.
read -r own_wakes own_percent < <(awk '$2 != "jalv.gtk3" { w += $3; c += $4 }
    END { printf "%.0f %.2f\n", w, c }' "$work/threads")
read -r main_wakes main_percent < <(awk -v main="$jalv_pid" '$1 == main { w += $3; c += $4 }
    END { printf "%.0f %.2f\n", w, c }' "$work/threads")
read -r all_wakes all_percent < <(awk -v a="$wakes_before" -v b="$wakes_after" -v t0="$ticks_before" -v t1="$ticks_after" \
    -v hz="$idle_hz" -v s="$seconds" 'BEGIN { printf "%.0f %.2f\n", (b - a) / s, 100 * (t1 - t0) / hz / s }')
load="$(cut -d ' ' -f 1 /proc/loadavg)"

echo "jalv.gtk3 with the Vorn editor shown and idle, over ${seconds} s, with the machine's load average at ${load}:"
echo "  the plug-in's threads: ${own_percent} % of one core, ${own_wakes} wake-ups a second" \
     "(fails at ${limit} % or above ${wake_limit})"
echo "  GTK's main thread (jalv's loop and timers; the editor's callbacks and paints):" \
     "${main_percent} %, ${main_wakes} wake-ups a second (fails at ${main_limit} % or above ${main_wake_limit})"
echo "  the whole host: ${all_percent} %, ${all_wakes} wake-ups a second"
echo "Wake-ups a second and CPU by thread:"
awk '{ printf "  %-8s %-20s %6d  %5.2f %%\n", $1, $2, $3, $4 }' "$work/threads"

awk -v p="$own_percent" -v l="$limit" 'BEGIN { exit !(p < l) }' ||
    fail "the idle editor's own threads take ${own_percent} % of a core, not under ${limit} %"
[ "$own_wakes" -le "$wake_limit" ] ||
    fail "the idle editor's own threads wake ${own_wakes} times a second, more than ${wake_limit}"
awk -v p="$main_percent" -v l="$main_limit" 'BEGIN { exit !(p < l) }' ||
    fail "GTK's main thread takes ${main_percent} % of a core with the editor idle, not under ${main_limit} %"
[ "$main_wakes" -le "$main_wake_limit" ] ||
    fail "GTK's main thread wakes ${main_wakes} times a second with the editor idle, more than ${main_wake_limit}"
