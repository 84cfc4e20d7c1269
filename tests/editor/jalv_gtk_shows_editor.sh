#!/usr/bin/env bash
# jalv's GTK front end (a third-party LV2 host from Debian) embeds the Vorn LV2 editor on a
# private X server: the editor must come up at its stored size, not as a sliver. The stored size
# here is the startup Default's window width (1234, so 1234 x 666), the size every fresh
# instance opens at. The picture of the host window is left in $VORN_JALV_SHOT when set.
#
# Usage: jalv_gtk_shows_editor.sh BUILT_LV2_BUNDLE
set -uo pipefail

bundle="${1:?usage: $0 BUILT_LV2_BUNDLE}"

# A server of our own: xvfb-run -a picks a free display number (never a fixed one).
if [ -z "${VORN_UNDER_XVFB:-}" ]; then
    export VORN_UNDER_XVFB=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" "$@"
fi

uri="urn:orvane:vorn"
work="$(mktemp -d)"
server="vorn_jalvgtk_$$_${RANDOM}"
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
    for log in jackd.log jalv.out jalv.err; do
        [ -s "$work/$log" ] && { echo "--- $log"; tail -n 40 "$work/$log"; } >&2
    done
    [ -s "$work/tree.txt" ] && { echo "--- windows"; grep -v '^ *$' "$work/tree.txt" | head -n 40; } >&2
    exit 1
}

for program in jackd jack_wait jalv jalv.gtk3 xwininfo python3; do
    command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps.sh installs it)"
done
[ -f "$bundle/manifest.ttl" ] || fail "$bundle is not a built LV2 bundle"

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME/.lv2"
cp -r "$bundle" "$HOME/.lv2/"

export JACK_DEFAULT_SERVER="$server"
jackd --no-realtime -t 5000 -n "$server" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 > /dev/null 2>&1 || fail "the dummy JACK server did not start"

# A first instance writes the startup Default into the bank (console jalv quits at the end of
# its input); the Default's window width is then set to what every fresh instance opens at.
timeout 60 jalv -n "vorn_seed_$$" "$uri" < /dev/null > "$work/seed.log" 2>&1
default="$HOME/Documents/Orvane/Vorn/Presets/Default.VORNPreset"
[ -f "$default" ] || fail "the plug-in wrote no Default preset at $default"
python3 - "$default" <<'PY' || fail "cannot set the Default's window width"
import struct
import sys
import xml.etree.ElementTree as ET
# JUCE's binary-wrapped XML: "VC2!", the text's length (little-endian, NUL included), the text.
path = sys.argv[1]
data = open(path, "rb").read()
magic, size = struct.unpack("<II", data[:8])
assert magic == 0x21324356, "not a JUCE binary XML file"
root = ET.fromstring(data[8:8 + size].rstrip(b"\0").decode("utf-8"))
for old in [e for e in root if e.tag.upper() == "EXTRA" and e.get("id") == "ov_vorn_wwidth"]:
    root.remove(old)
ET.SubElement(root, "EXTRA", {"id": "ov_vorn_wwidth", "value": "1234"})
text = ET.tostring(root, encoding="utf-8") + b"\0"
open(path, "wb").write(struct.pack("<II", magic, len(text)) + text)
PY

jalv.gtk3 --jack-name "vorn_gtk_$$" "$uri" > "$work/jalv.out" 2> "$work/jalv.err" < /dev/null &
jalv_pid=$!
pids+=($jalv_pid)

# The embedded editor is a window of exactly its size somewhere under jalv's window.
found=""
for _ in $(seq 150); do
    kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited early"
    xwininfo -root -tree > "$work/tree.txt" 2>/dev/null
    if grep -Eq '1234x666\+' "$work/tree.txt" && grep -q '"Vorn"' "$work/tree.txt"; then
        found=yes
        break
    fi
    sleep 0.2
done
[ -n "$found" ] || fail "no 1234 x 666 editor window in a window named Vorn appeared within 30 s"
editor_line="$(grep -E '1234x666\+' "$work/tree.txt" | head -n 1)"

if [ -n "${VORN_JALV_SHOT:-}" ] && command -v import >/dev/null; then
    import -window root -crop 1300x760+0+0 "$VORN_JALV_SHOT" 2>/dev/null
fi

echo "jalv.gtk3 shows the Vorn LV2 editor at its stored size: $editor_line"
