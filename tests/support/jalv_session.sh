# Sourced by the tests that run the plug-in in jalv (a third-party LV2 host from Debian): a home
# of the test's own with the built bundle installed the way scripts/setup.sh installs it (it also
# takes the plug-in's preset bank and settings file), a dummy JACK server, and for the editor
# tests a private X server and the startup Default written with a chosen window width (the size
# every fresh instance's editor opens at).
#
# The test sets `bundle`, `uri` and `fail_logs` (file names in $work shown on failure), then
#   jalv_session_under_xvfb "$0" "$@"   (first: starts the X server and runs the test again under it)
#   jalv_session_begin NAME [PROGRAM...] (checks jalv, JACK and the programs named, makes $work,
#                                        the home and a JACK server "NAME_<pid>_<random>")
#   jalv_session_seed_default WIDTH
#   jalv_session_show_editor WxH        (starts jalv.gtk3 as $jalv_pid, waits for the editor)
# Everything started goes into `pids` and is stopped at exit, newest first.

jalv_session_under_xvfb() {
    # A server of our own: xvfb-run -a picks a free display number (never a fixed one).
    if [ -z "${VORN_UNDER_XVFB:-}" ]; then
        export VORN_UNDER_XVFB=1
        exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
    fi
}

work=""
pids=()

cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null
        wait "${pids[i]}" 2>/dev/null
    done
    [ -n "$work" ] && rm -rf "$work"
}

fail() {
    echo "FAIL: $*" >&2
    for log in ${fail_logs:-}; do
        [ -s "$work/$log" ] && { echo "--- $log"; tail -n 40 "$work/$log"; } >&2
    done
    [ -s "$work/tree.txt" ] && { echo "--- windows"; grep -v '^ *$' "$work/tree.txt" | head -n 40; } >&2
    exit 1
}

jalv_session_begin() {
    work="$(mktemp -d)"
    trap cleanup EXIT
    trap 'exit 1' INT TERM

    local program
    for program in jackd jack_wait jalv python3 "${@:2}"; do
        command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps.sh installs it)"
    done
    [ -f "$bundle/manifest.ttl" ] || fail "$bundle is not a built LV2 bundle"

    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$HOME/.lv2"
    cp -r "$bundle" "$HOME/.lv2/"

    # A unique name keeps parallel runs apart; a generous client timeout keeps a loaded CI
    # machine from throwing jalv out as a zombie.
    export JACK_DEFAULT_SERVER="$1_$$_${RANDOM}"
    jackd --no-realtime -t 5000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
    pids+=($!)
    jack_wait -w -t 10 > /dev/null 2>&1 || fail "the dummy JACK server did not start"
}

jalv_session_seed_default() {
    # A first instance writes the startup Default into the bank (console jalv quits at the end of
    # its input); the Default's window width is then set to what every fresh instance opens at.
    timeout 60 jalv -n "vorn_seed_$$" "$uri" < /dev/null > "$work/seed.log" 2>&1
    local default="$HOME/Documents/Orvane/Vorn/Presets/Default.VORNPreset"
    [ -f "$default" ] || fail "the plug-in wrote no Default preset at $default"
    python3 - "$default" "$1" <<'PY' || fail "cannot set the Default's window width"
import struct
import sys
import xml.etree.ElementTree as ET
# JUCE's binary-wrapped XML: "VC2!", the text's length (little-endian, NUL included), the text.
path, width = sys.argv[1], sys.argv[2]
data = open(path, "rb").read()
magic, size = struct.unpack("<II", data[:8])
assert magic == 0x21324356, "not a JUCE binary XML file"
root = ET.fromstring(data[8:8 + size].rstrip(b"\0").decode("utf-8"))
for old in [e for e in root if e.tag.upper() == "EXTRA" and e.get("id") == "ov_vorn_wwidth"]:
    root.remove(old)
ET.SubElement(root, "EXTRA", {"id": "ov_vorn_wwidth", "value": width})
text = ET.tostring(root, encoding="utf-8") + b"\0"
open(path, "wb").write(struct.pack("<II", magic, len(text)) + text)
PY
}

jalv_session_show_editor() {
    jalv.gtk3 --jack-name "vorn_gtk_$$" "$uri" > "$work/jalv.out" 2> "$work/jalv.err" < /dev/null &
    jalv_pid=$!
    pids+=($jalv_pid)

    # The embedded editor is a window of exactly its size somewhere under jalv's window.
    local found="" _
    for _ in $(seq 150); do
        kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited early"
        xwininfo -root -tree > "$work/tree.txt" 2>/dev/null
        if grep -Eq "$1\\+" "$work/tree.txt" && grep -q '"Vorn"' "$work/tree.txt"; then
            found=yes
            break
        fi
        sleep 0.2
    done
    [ -n "$found" ] || fail "no ${1/x/ x } editor window in a window named Vorn appeared within 30 s"
}
