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

if [ -z "${VORN_UNDER_XVFB:-}" ]; then
    export VORN_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
fi

uri="urn:orvane:vorn"
work="$(mktemp -d)"
server="vorn_jalvclick_$$_${RANDOM}"
pids=()

cleanup() {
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
    for log in jackd.log openbox.log jalv.err; do
        [ -s "$work/$log" ] && { echo "--- $log"; tail -n 20 "$work/$log"; } >&2
    done
    [ -s "$work/tree.txt" ] && { echo "--- windows"; grep -v '^ *$' "$work/tree.txt" | head -n 40; } >&2
    exit 1
}

for program in jackd jack_wait jalv jalv.gtk3 openbox xdotool xprop xwininfo python3; do
    command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps.sh installs it)"
done
[ -f "$bundle/manifest.ttl" ] || fail "$bundle is not a built LV2 bundle"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME/.lv2"
cp -r "$bundle" "$HOME/.lv2/"

# Bounded polling of an outside program's state (a host in another process): no fixed sleeps.
wait_for() {   # tries, then a command that succeeds when the state is there
    local tries="$1"
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 100 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
    || fail "openbox did not start"

export JACK_DEFAULT_SERVER="$server"
jackd --no-realtime -t 5000 -n "$server" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 > /dev/null 2>&1 || fail "the dummy JACK server did not start"

# A first instance writes the startup Default (its window width sets the editor's size).
timeout 60 jalv -n "vorn_seed_$$" "$uri" < /dev/null > "$work/seed.log" 2>&1
default="$HOME/Documents/Orvane/Vorn/Presets/Default.VORNPreset"
[ -f "$default" ] || fail "the plug-in wrote no Default preset at $default"
python3 - "$default" <<'PY' || fail "cannot set the Default's window width"
import struct
import sys
import xml.etree.ElementTree as ET
path = sys.argv[1]
data = open(path, "rb").read()
magic, size = struct.unpack("<II", data[:8])
assert magic == 0x21324356, "not a JUCE binary XML file"
root = ET.fromstring(data[8:8 + size].rstrip(b"\0").decode("utf-8"))
for old in [e for e in root if e.tag.upper() == "EXTRA" and e.get("id") == "ov_vorn_wwidth"]:
    root.remove(old)
ET.SubElement(root, "EXTRA", {"id": "ov_vorn_wwidth", "value": "1000"})
text = ET.tostring(root, encoding="utf-8") + b"\0"
open(path, "wb").write(struct.pack("<II", magic, len(text)) + text)
PY

# --dump prints every message from the plug-in to its UI, among them each parameter it sends.
jalv.gtk3 --dump --jack-name "vorn_click_$$" "$uri" > "$work/jalv.out" 2> "$work/jalv.err" < /dev/null &
jalv_pid=$!
pids+=($jalv_pid)

# The editor's window: the deepest 1000 x 540 window under jalv's "Vorn" window.
editor_line() {
    xwininfo -root -tree > "$work/tree.txt" 2>/dev/null
    grep -q '"Vorn"' "$work/tree.txt" && grep -E ' 1000x540\+' "$work/tree.txt" | tail -n 1 | grep -q .
}
wait_for 300 editor_line || fail "no 1000 x 540 editor window in a window named Vorn appeared within 30 s"
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited early"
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

failures=0
check() {   # description, tries (a tenth of a second apart), then a command that succeeds when it holds
    local what="$1" tries="$2"
    shift 2
    if wait_for "$tries" "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what" >&2
        failures=$((failures + 1))
    fi
}

count_colour() { python3 "$here/xscreen.py" count "$@"; }
more_than() { [ "$("${@:2}")" -gt "$1" ]; }

# MATCH at (1746, 309, 144, 80): on, it is framed by a light of changing colour.
read -r mx my < <(panel $((1746 + 72)) $((309 + 40)))
match_before="$(python3 "$here/xscreen.py" saturated $((mx - 40)) $((my - 24)) 80 48)"
match_sent="$(sent ov_vorn_match_b 1.0)"
click_at "$mx" "$my"
check "a click on MATCH where it is drawn sends MATCH on" 30 more_than "$match_sent" sent ov_vorn_match_b 1.0
check "MATCH shows its light" 10 more_than $((match_before + 200)) python3 "$here/xscreen.py" saturated $((mx - 40)) $((my - 24)) 80 48

# BYPASS at (1653, 119, 215, 74): on, it is outlined in pink.
read -r bx by < <(panel $((1653 + 107)) $((119 + 37)))
bypass_before="$(count_colour $((bx - 56)) $((by - 22)) 112 44 ff2a6d 40)"
bypass_sent="$(sent ov_vorn_bypass_b 1.0)"
click_at "$bx" "$by"
check "a click on BYPASS where it is drawn sends BYPASS on" 30 more_than "$bypass_sent" sent ov_vorn_bypass_b 1.0
check "BYPASS shows its outline" 10 more_than $((bypass_before + 100)) count_colour $((bx - 56)) $((by - 22)) 112 44 ff2a6d 40

# The HOLD selector at (127, 351, 250, 60): its menu opens below the box, rows of 22 pixels
# after 4; the second row is "Free" (1).
read -r hx hy < <(panel $((127 + 125)) $((351 + 30)))
read -r _ hbottom < <(panel 0 $((351 + 60)))
hold_sent="$(sent ov_vorn_hold_s 1.0)"
click_at "$hx" "$hy"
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
wait_for 100 resized || fail "the plug-in's window did not follow jalv's to 1700 x 1050"
echo "the plug-in's window: ${rw}x${rh} at $rx,$ry"

# Where the editor must draw: the largest area at 1000 : 540 inside, centred.
read -r fx fy fw fh < <(python3 - "$rw" "$rh" <<'PY'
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
check "the Menu button is drawn inside the window at the editor's right end" 10 \
    more_than 20 python3 "$here/xscreen.py" other "$menu_x" "$menu_y" "$menu_w" "$menu_h" 181c23 8
# Nothing cut at the right: the strip's last columns hold no part of a button, only its fill.
strip_h=$((fh * 40 / 540))
check "nothing is cut off at the window's right edge" 10 \
    more_than $((8 * (strip_h - 4) * 95 / 100)) count_colour $((rx + rw - 8)) $((ry + fy + 1)) 8 $((strip_h - 4)) 181c23 3
# The bottom rows: the editor's help bar or the panel's colour around it, never black.
no_black_band() { [ "$(count_colour "$rx" $((ry + rh - 24)) "$rw" 24 000000 2)" -lt $((rw * 24 / 50)) ]; }
check "no black band at the bottom" 10 no_black_band
if [ $((rh - fy - fh)) -gt 4 ]; then
    check "the band below the editor has the panel's colour" 10 \
        more_than $((rw * (rh - fy - fh - 2) * 9 / 10)) count_colour "$rx" $((ry + fy + fh + 1)) "$rw" $((rh - fy - fh - 2)) 181c23 3
fi
if [ "$fy" -gt 4 ]; then
    check "the band above the editor has the panel's colour" 10 \
        more_than $((rw * (fy - 2) * 9 / 10)) count_colour "$rx" $((ry + 1)) "$rw" $((fy - 2)) 181c23 3
fi

[ "$failures" -eq 0 ] || fail "$failures check(s) failed"
echo "jalv.gtk3: clicks land where the controls are drawn; the editor fits a host resize"
