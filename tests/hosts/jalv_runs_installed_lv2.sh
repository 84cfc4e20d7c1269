#!/usr/bin/env bash
# jalv, a third-party LV2 host from Debian, loads the Vorn LV2 plug-in installed in ~/.lv2 (a
# home of the test's own), runs it under a dummy JACK server with a click track going through it
# for a few seconds, and exits cleanly.
#
# Usage: jalv_runs_installed_lv2.sh BUILT_LV2_BUNDLE
set -uo pipefail

bundle="${1:?usage: $0 BUILT_LV2_BUNDLE}"
uri="urn:orvane:vorn"
client="vorn_jalv_$$"
fail_logs="jackd.log jalv.out jalv.err click.log rec.log"
# shellcheck source=tests/support/jalv_session.sh
source "$(dirname "$0")/../support/jalv_session.sh"
jalv_session_begin vorn_jalv jack_lsp jack_connect jack_metro jack_rec sox

# jalv reads console commands from stdin and quits when it ends; the test holds it open.
mkfifo "$work/stdin"
jalv -n "$client" "$uri" < "$work/stdin" > "$work/jalv.out" 2> "$work/jalv.err" &
jalv_pid=$!
pids+=($jalv_pid)
exec 3> "$work/stdin"

ports_up() {
    jack_lsp 2>/dev/null | grep -q "^$client:audio_out_2\$" || ! kill -0 "$jalv_pid" 2>/dev/null
}
jalv_session_wait 60 ports_up
jack_lsp 2>/dev/null | grep -q "^$client:audio_in_1\$" || fail "jalv did not bring up the plug-in's ports within 60 s"

# A click at 240 BPM into both inputs; two seconds of the outputs recorded.
# (Children must not inherit the write end of jalv's stdin, or it never ends.)
jack_metro -n "${client}_click" -b 240 -f 1000 -A 0.5 -D 50 > "$work/click.log" 2>&1 3>&- &
pids+=($!)
jalv_session_wait 30 sh -c "jack_lsp 2>/dev/null | grep -q '^${client}_click:'"
click_port="$(jack_lsp 2>/dev/null | grep "^${client}_click:" | head -n 1)"
[ -n "$click_port" ] || fail "the click track did not start within 30 s"
jack_connect "$click_port" "$client:audio_in_1" || fail "cannot connect the click to the plug-in"
jack_connect "$click_port" "$client:audio_in_2" || fail "cannot connect the click to the plug-in"

timeout 60 jack_rec -f "$work/through.wav" -d 2 "$client:audio_out_1" "$client:audio_out_2" \
    > "$work/rec.log" 2>&1 3>&- || fail "recording the plug-in's output failed"

# End of stdin: jalv quits on its own, and must do so cleanly.
exec 3>&-
status=124
if jalv_session_wait 30 sh -c "! kill -0 $jalv_pid 2>/dev/null"; then
    wait "$jalv_pid"
    status=$?
fi
[ "$status" -eq 0 ] || fail "jalv exited with status $status (124: it did not quit within 30 s)"

grep -q "^Plugin: *$uri\$" "$work/jalv.out" || fail "jalv did not report the plug-in"
grep -q "^Block length: *$jack_period frames" "$work/jalv.out" ||
    fail "jalv did not run the plug-in at the server's block size ($jack_period)"

peak="$(sox "$work/through.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')"
[ -n "$peak" ] || fail "cannot measure the recording"
awk -v p="$peak" 'BEGIN { exit !(p > 0.1) }' || fail "no audio came through the plug-in (peak $peak)"

echo "jalv ran $uri from $HOME/.lv2 for ~3 s; the click came through at peak $peak; clean exit"
