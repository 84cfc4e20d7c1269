#!/usr/bin/env bash
# The LV2 editor inside jalv's GTK front end with a window manager (openbox) on a private X
# server, driven by real clicks (xdotool, through XTEST) at the places where the controls are
# drawn: MATCH, BYPASS and the HOLD selector's menu. Each click must reach the plug-in: jalv
# prints the parameter the plug-in sends back, and the screen shows the lit state. Then the host
# resizes its window to another shape: the editor must stay inside it, at its own ratio, with
# the rest filled by the panel's colour (no black band, nothing cut off).
#
# Usage: jalv_gtk_clicks_and_resize.sh BUILT_LV2_BUNDLE
set -uo pipefail

bundle="${1:?usage: $0 BUILT_LV2_BUNDLE}"
here="$(cd "$(dirname "$0")" && pwd)"

uri="urn:orvane:vorn"
fail_logs="jackd.log openbox.log jalv.err"
# shellcheck source=tests/support/jalv_session.sh
source "$(dirname "$0")/../support/jalv_session.sh"
jalv_session_under_xvfb "$0" "$@"
jalv_session_begin vorn_jalvclick jalv.gtk3 xwininfo openbox xdotool xprop stdbuf

openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)
jalv_session_wait 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
    || fail "openbox did not start within 30 s"

jalv_session_seed_default 1000

# --dump prints every message from the plug-in to its UI, among them each parameter it sends.
# It prints through stdio, which a file buffers 4 KiB at a time: line-buffered, each message is
# in the file as soon as jalv has it, however quiet the plug-in is.
stdbuf -oL jalv.gtk3 --dump --jack-name "vorn_click_$$" "$uri" > "$work/jalv.out" 2> "$work/jalv.err" < /dev/null &
jalv_pid=$!
pids+=($jalv_pid)

# The editor's window: the deepest 1000 x 540 window under jalv's "Vorn" window, once the window
# manager has placed it (on screen, and at the same place on two looks in a row: jalv's window is
# mapped first at -1,-1 and moved when openbox frames it).
last_place=""
editor_line() {
    xwininfo -root -tree > "$work/tree.txt" 2>/dev/null
    grep -q '"Vorn"' "$work/tree.txt" || return 1
    local place
    place="$(grep -E ' 1000x540\+' "$work/tree.txt" | tail -n 1 | sed -E 's/.* \+(-?[0-9]+)\+(-?[0-9]+) *$/\1 \2/')"
    local previous="$last_place"
    last_place="$place"
    [ -n "$place" ] && [ "$place" = "$previous" ] && [[ "$place" != -* && "$place" != *" -"* ]]
}
jalv_session_wait 120 editor_line || fail "no 1000 x 540 editor window in a window named Vorn appeared within 120 s"
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited early"
# A click's answer comes from the plug-in's audio thread, in the next block jalv runs, and on a
# loaded machine the first blocks come late: click once the plug-in has answered jalv's request
# for every parameter's value.
jalv_session_wait 60 jalv_session_all_values_reported "$work/jalv.out" ||
    fail "the plug-in did not report its parameters' values to jalv within 60 s"
read -r ex ey < <(grep -E ' 1000x540\+' "$work/tree.txt" | tail -n 1 | sed -E 's/.* \+(-?[0-9]+)\+(-?[0-9]+) *$/\1 \2/')
editor_id="$(grep -E ' 1000x540\+' "$work/tree.txt" | tail -n 1 | awk '{print $1}')"
echo "editor window $editor_id at $ex,$ey"

# The editor draws at 1000 x 540: the strip is 40 high, the panel below it works in 2000 x 1000
# units, half a pixel each. These are the centres of the controls in the panel's design.
panel() {   # design x y -> screen x y
    echo $((ex + $1 / 2)) $((ey + 40 + $2 / 2))
}

# How many times the plug-in has sent a parameter at a value.
sent() {   # parameter value
    grep -A1 "patch:property <urn:orvane:vorn:$1>" "$work/jalv.out" | grep -c "patch:value \"$2\""
}

click_at() {
    xdotool mousemove --sync "$1" "$2" click 1
}

# Each check waits for its state up to a bound that a loaded machine needs (a click's answer from
# the audio thread, a repaint, a pixel count in Python), and passes as soon as the state is there.
failures=0
check() {   # description, seconds, then a command that succeeds when it holds
    local what="$1" seconds="$2"
    shift 2
    if jalv_session_wait "$seconds" "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what" >&2
        failures=$((failures + 1))
    fi
}

more_than() { [ "$("${@:2}")" -gt "$1" ]; }

# Measures of the screen (xscreen.py). A check on the screen looks in one process for up to 5 s
# at a time: on a loaded machine it is the interpreter's start that costs, not the looks.
screen_measure() { "$jalv_python" "$here/xscreen.py" "$@"; }
screen_shows() { screen_measure --within 5 "$@" > /dev/null; }   # --above N, --below N or --other-than TEXT, then a measure

# MATCH at (1746, 309, 144, 80): on, it is framed by a light of changing colour.
read -r mx my < <(panel $((1746 + 72)) $((309 + 40)))
match_before="$(screen_measure saturated $((mx - 40)) $((my - 24)) 80 48)"
match_sent="$(sent ov_vorn_match_b 1.0)"
click_at "$mx" "$my"
check "a click on MATCH where it is drawn sends MATCH on" 30 more_than "$match_sent" sent ov_vorn_match_b 1.0
check "MATCH shows its light" 30 screen_shows --above $((match_before + 200)) saturated $((mx - 40)) $((my - 24)) 80 48

# BYPASS at (1653, 119, 215, 74): on, it is outlined in pink.
read -r bx by < <(panel $((1653 + 107)) $((119 + 37)))
bypass_before="$(screen_measure count $((bx - 56)) $((by - 22)) 112 44 ff2a6d 40)"
bypass_sent="$(sent ov_vorn_bypass_b 1.0)"
click_at "$bx" "$by"
check "a click on BYPASS where it is drawn sends BYPASS on" 30 more_than "$bypass_sent" sent ov_vorn_bypass_b 1.0
check "BYPASS shows its outline" 20 screen_shows --above $((bypass_before + 100)) count $((bx - 56)) $((by - 22)) 112 44 ff2a6d 40

# The HOLD selector at (127, 351, 250, 60): its menu opens below the box, rows of 22 pixels
# after 4; the second row is "Free" (1).
read -r hx hy < <(panel $((127 + 125)) $((351 + 30)))
read -r _ hbottom < <(panel 0 $((351 + 60)))
hold_sent="$(sent ov_vorn_hold_s 1.0)"
row_area=("$((hx - 60))" "$hbottom" 120 60)
row_before="$(screen_measure hash "${row_area[@]}")"
click_at "$hx" "$hy"
# The menu opens asynchronously: the row is clicked once it shows.
check "the HOLD menu opens below its box" 30 screen_shows --other-than "$row_before" hash "${row_area[@]}"
click_at "$hx" $((hbottom + 4 + 22 + 11))
check "the HOLD menu's second row, clicked where it is drawn, sends Free" 30 more_than "$hold_sent" sent ov_vorn_hold_s 1.0

# The host's window resized to another shape. The plug-in's window takes the host's size; the
# editor inside it must fit at its own ratio, centred, with the rest in the panel's colour: no
# black band and nothing cut off at the right.
toplevel="$(xdotool search --name '^Vorn$' | head -n 1)"
[ -n "$toplevel" ] || fail "jalv's window was not found"
xdotool windowsize "$toplevel" 1700 1050
geometry() {   # window id -> x y w h on screen
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                             /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
resized() {
    read -r rx ry rw rh < <(geometry "$editor_id")
    [ "$rw" -ge 1690 ] && [ "$rh" -ge 1000 ]
}
jalv_session_wait 30 resized || fail "the plug-in's window did not follow jalv's to 1700 x 1050 within 30 s"
echo "the plug-in's window: ${rw}x${rh} at $rx,$ry"

# Where the editor must draw: the largest area at 1000 : 540 inside, centred.
read -r fx fy fw fh < <("$jalv_python" - "$rw" "$rh" <<'PY'
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
hw = round(w * 540 / 1000)
if hw <= h:
    print(0, (h - hw) // 2, w, hw)
else:
    ww = round(h * 1000 / 540)
    print((w - ww) // 2, 0, ww, h)
PY
)
# The Menu button (1926, 14, 60, 52 of 2000 x 1080) at the frame's right end, drawn over the strip.
menu_x=$((rx + fx + fw * 1926 / 2000)); menu_y=$((ry + fy + fh * 14 / 1080))
menu_w=$((fw * 60 / 2000)); menu_h=$((fh * 52 / 1080))
check "the Menu button is drawn inside the window at the editor's right end" 20 \
    screen_shows --above 20 other "$menu_x" "$menu_y" "$menu_w" "$menu_h" 181c23 8
# Nothing cut at the right: the strip's last columns hold no part of a button, only its fill.
strip_h=$((fh * 40 / 540))
check "nothing is cut off at the window's right edge" 20 \
    screen_shows --above $((8 * (strip_h - 4) * 95 / 100)) count $((rx + rw - 8)) $((ry + fy + 1)) 8 $((strip_h - 4)) 181c23 3
# The bottom rows: the editor's help bar or the panel's colour around it, never black.
check "no black band at the bottom" 20 screen_shows --below $((rw * 24 / 50)) count "$rx" $((ry + rh - 24)) "$rw" 24 000000 2
if [ $((rh - fy - fh)) -gt 4 ]; then
    check "the band below the editor has the panel's colour" 20 \
        screen_shows --above $((rw * (rh - fy - fh - 2) * 9 / 10)) count "$rx" $((ry + fy + fh + 1)) "$rw" $((rh - fy - fh - 2)) 181c23 3
fi
if [ "$fy" -gt 4 ]; then
    check "the band above the editor has the panel's colour" 20 \
        screen_shows --above $((rw * (fy - 2) * 9 / 10)) count "$rx" $((ry + 1)) "$rw" $((fy - 2)) 181c23 3
fi

[ "$failures" -eq 0 ] || fail "$failures check(s) failed"
echo "jalv.gtk3: clicks land where the controls are drawn; the editor fits a host resize"
