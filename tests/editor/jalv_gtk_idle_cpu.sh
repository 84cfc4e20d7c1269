#!/usr/bin/env bash
# The cost of the Vorn LV2 editor shown and idle in jalv's GTK front end (a third-party LV2 host
# from Debian) on a private X server with a dummy JACK server (which runs blocks of silence the
# whole time): CPU and wake-ups of the editor's threads, GTK's main thread (which runs the
# editor's events and paints through the host's idle calls) and the plug-in's JUCE timer thread,
# beside those of the whole host process. Fails when the editor's threads take LIMIT_PERCENT
# of a core or more, or wake more than WAKE_LIMIT times a second.
#
# Usage: jalv_gtk_idle_cpu.sh BUILT_LV2_BUNDLE [SECONDS] [LIMIT_PERCENT] [WAKE_LIMIT]
set -uo pipefail

bundle="${1:?usage: $0 BUILT_LV2_BUNDLE [SECONDS] [LIMIT_PERCENT] [WAKE_LIMIT]}"
seconds="${2:-20}"
limit="${3:-2}"
wake_limit="${4:-150}"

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

# The editor's threads: GTK's main thread (its id is the process's) and JUCE's timer thread.
read -r editor_wakes editor_percent < <(awk -v main="$jalv_pid" '$1 == main || $2 == "JUCE_Timer" { w += $3; c += $4 }
    END { printf "%.0f %.2f\n", w, c }' "$work/threads")
read -r all_wakes all_percent < <(awk -v a="$wakes_before" -v b="$wakes_after" -v t0="$ticks_before" -v t1="$ticks_after" \
    -v hz="$idle_hz" -v s="$seconds" 'BEGIN { printf "%.0f %.2f\n", (b - a) / s, 100 * (t1 - t0) / hz / s }')
load="$(cut -d ' ' -f 1 /proc/loadavg)"

echo "jalv.gtk3 with the Vorn editor shown and idle, over ${seconds} s: the editor's threads" \
     "${editor_percent} % of one core and ${editor_wakes} wake-ups a second; the whole host" \
     "${all_percent} % and ${all_wakes} (load average ${load}; fails at ${limit} % or ${wake_limit}" \
     "wake-ups a second)"
echo "Wake-ups a second and CPU by thread:"
awk '{ printf "  %-8s %-20s %6d  %5.2f %%\n", $1, $2, $3, $4 }' "$work/threads"

awk -v p="$editor_percent" -v l="$limit" 'BEGIN { exit !(p < l) }' ||
    fail "the idle editor's threads take ${editor_percent} % of a core, not under ${limit} %"
[ "$editor_wakes" -le "$wake_limit" ] ||
    fail "the idle editor's threads wake ${editor_wakes} times a second, more than ${wake_limit}"
