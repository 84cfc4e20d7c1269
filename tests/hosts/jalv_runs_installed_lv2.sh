#!/usr/bin/env bash
# jalv, a third-party LV2 host from Debian, loads the Vorn LV2 plug-in installed in ~/.lv2 (a
# home of the test's own), runs it under a dummy JACK server with a click track going through it
# for a few seconds, and exits cleanly.
#
# Usage: jalv_runs_installed_lv2.sh BUILT_LV2_BUNDLE
set -uo pipefail

bundle="${1:?usage: $0 BUILT_LV2_BUNDLE}"
uri="urn:orvane:vorn"
work="$(mktemp -d)"
server="vorn_jalv_$$_${RANDOM}"
client="vorn_jalv_$$"
pids=()

# Stops what the test started, newest first (JACK clients before their server, which would
# otherwise wait for them to time out), even when the test fails.
cleanup() {
    exec 3>&-
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    for log in jackd.log jalv.out jalv.err click.log rec.log; do
        [ -s "$work/$log" ] && { echo "--- $log"; cat "$work/$log"; } >&2
    done
    exit 1
}

for program in jackd jalv jack_wait jack_lsp jack_connect jack_metro jack_rec sox; do
    command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps.sh installs it)"
done
[ -f "$bundle/manifest.ttl" ] || fail "$bundle is not a built LV2 bundle"

# Installed the way scripts/setup.sh installs it, into a home of the test's own, which also
# takes the plug-in's preset bank and settings file.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME/.lv2"
cp -r "$bundle" "$HOME/.lv2/"

# A JACK server of the test's own: a unique name keeps parallel runs apart.
export JACK_DEFAULT_SERVER="$server"
# A generous client timeout: a loaded CI machine must not get jalv thrown out as a zombie.
jackd --no-realtime -t 5000 -n "$server" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 > /dev/null 2>&1 || fail "the dummy JACK server did not start"

# jalv reads console commands from stdin and quits when it ends; the test holds it open.
mkfifo "$work/stdin"
jalv -n "$client" "$uri" < "$work/stdin" > "$work/jalv.out" 2> "$work/jalv.err" &
jalv_pid=$!
pids+=($jalv_pid)
exec 3> "$work/stdin"

for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -q "^$client:audio_out_2\$" && break
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
done
jack_lsp 2>/dev/null | grep -q "^$client:audio_in_1\$" || fail "jalv did not bring up the plug-in's ports"

# A click at 240 BPM into both inputs; two seconds of the outputs recorded.
# (Children must not inherit the write end of jalv's stdin, or it never ends.)
jack_metro -n "${client}_click" -b 240 -f 1000 -A 0.5 -D 50 > "$work/click.log" 2>&1 3>&- &
pids+=($!)
for _ in $(seq 50); do
    jack_lsp 2>/dev/null | grep -q "^${client}_click:" && break
    sleep 0.1
done
click_port="$(jack_lsp 2>/dev/null | grep "^${client}_click:" | head -n 1)"
[ -n "$click_port" ] || fail "the click track did not start"
jack_connect "$click_port" "$client:audio_in_1" || fail "cannot connect the click to the plug-in"
jack_connect "$click_port" "$client:audio_in_2" || fail "cannot connect the click to the plug-in"

timeout 20 jack_rec -f "$work/through.wav" -d 2 "$client:audio_out_1" "$client:audio_out_2" \
    > "$work/rec.log" 2>&1 3>&- || fail "recording the plug-in's output failed"

# End of stdin: jalv quits on its own, and must do so cleanly.
exec 3>&-
status=124
for _ in $(seq 100); do
    if ! kill -0 "$jalv_pid" 2>/dev/null; then
        wait "$jalv_pid"
        status=$?
        break
    fi
    sleep 0.1
done
[ "$status" -eq 0 ] || fail "jalv exited with status $status (124: it did not quit within 10 s)"

grep -q "^Plugin: *$uri\$" "$work/jalv.out" || fail "jalv did not report the plug-in"
grep -q "^Block length: *512 frames" "$work/jalv.out" || fail "jalv did not run the plug-in at the server's block size"

peak="$(sox "$work/through.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { print $3 }')"
[ -n "$peak" ] || fail "cannot measure the recording"
awk -v p="$peak" 'BEGIN { exit !(p > 0.1) }' || fail "no audio came through the plug-in (peak $peak)"

echo "jalv ran $uri from $HOME/.lv2 for ~3 s; the click came through at peak $peak; clean exit"
