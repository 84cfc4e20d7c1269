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
#   jalv_session_wait SECONDS COMMAND... (runs COMMAND until it succeeds, within SECONDS)
#   jalv_session_all_values_reported FILE (jalv --dump's FILE holds every parameter's value)
# Everything started goes into `pids` and is stopped at exit, newest first.
#
# The tests must pass on a busy machine (a load of 50 on 8 cores, as a CI run beside builds can
# see): every wait is on a state that the host or the plug-in shows, with a bound in seconds
# generous enough for that load; a wait whose state is there ends at once.

# The system's interpreter, with Debian's python3-numpy: a python3 that comes first on the PATH
# (a version manager's shim) may lack it, and costs more to start on a loaded machine.
jalv_python=/usr/bin/python3
[ -x "$jalv_python" ] || jalv_python=python3

# The dummy server's block: 43 ms, so that a jalv whose process thread (not real-time) waits for
# a core on a loaded machine still finishes most cycles in time.
jack_period=2048

jalv_session_under_xvfb() {
    # A server of our own: xvfb-run -a picks a free display number (never a fixed one).
    if [ -z "${VORN_UNDER_XVFB:-}" ]; then
        export VORN_UNDER_XVFB=1
        exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
    fi
}

work=""
pids=()

jalv_session_wait() {
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

jalv_session_all_values_reported() {
    local parameters
    parameters="$(grep -c 'a lv2:Parameter' "$bundle/dsp.ttl")"
    [ "$(grep -o 'patch:property <[^>]*>' "$1" | sort -u | wc -l)" -ge "$parameters" ]
}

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
    for program in jackd jack_wait jalv "$jalv_python" "${@:2}"; do
        command -v "$program" >/dev/null || fail "$program is missing (scripts/install-deps.sh installs it)"
    done
    [ -f "$bundle/manifest.ttl" ] || fail "$bundle is not a built LV2 bundle"

    export HOME="$work/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$HOME/.lv2"
    cp -r "$bundle" "$HOME/.lv2/"

    # A unique name keeps parallel runs apart. A cycle that jalv has not finished in time is
    # skipped, not waited for: what the plug-in reports comes later, and the tests wait for it.
    # (Not --sync: a synchronous server waits ten client timeouts for a client that quits in
    # the middle of a cycle, as the console jalv below does at the end of its input.) The
    # generous client timeout keeps jalv's requests to the server from timing out under load.
    export JACK_DEFAULT_SERVER="$1_$$_${RANDOM}"
    jackd --no-realtime -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$jack_period" \
        > "$work/jackd.log" 2>&1 &
    pids+=($!)
    jack_wait -w -t 30 > /dev/null 2>&1 || fail "the dummy JACK server did not start within 30 s"
}

jalv_session_seed_default() {
    # A first instance writes the startup Default into the bank (console jalv quits at the end of
    # its input); the Default's window width is then set to what every fresh instance opens at.
    timeout 120 jalv -n "vorn_seed_$$" "$uri" < /dev/null > "$work/seed.log" 2>&1
    local default="$HOME/Documents/Orvane/Vorn/Presets/Default.VORNPreset"
    [ -f "$default" ] || fail "the plug-in wrote no Default preset at $default"
    "$jalv_python" - "$default" "$1" <<'PY' || fail "cannot set the Default's window width"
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
    editor_shown() {
        kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited early"
        xwininfo -root -tree > "$work/tree.txt" 2>/dev/null
        grep -Eq "$1\\+" "$work/tree.txt" && grep -q '"Vorn"' "$work/tree.txt"
    }
    jalv_session_wait 120 editor_shown "$1" ||
        fail "no ${1/x/ x } editor window in a window named Vorn appeared within 120 s"
}
