#!/usr/bin/env bash
# The whole plug-in through the offline renderer: SP-1200 at an 8 kHz host rate, Mix 0, a slow
# ramp in; sox must find exactly 12 bits in what comes out (and more in what went in).
# Usage: sp1200_offline_render.sh VORN_RENDER PLUGIN_BUNDLE
set -euo pipefail
render="$1"
plugin="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Four seconds of one sawtooth period: a ramp through the whole range, 32-bit float.
sox -n -r 8000 -c 2 -b 32 -e floating-point "$work/ramp.wav" synth 4 sawtooth 0.25 gain -n -0.5 2>/dev/null

"$render" --plugin "$plugin" --input "$work/ramp.wav" \
    --param Model=SP-1200 --param Mix=0 --param Transformers=OFF \
    --preroll 0.1 --bits 32 --output "$work/out.wav"

info="$(sox --i "$work/out.wav")"
echo "$info"
grep -Eq "^Sample Rate +: 8000$" <<<"$info" || { echo "FAIL: not an 8000 Hz file"; exit 1; }
grep -Eq "^Channels +: 2$" <<<"$info" || { echo "FAIL: not stereo"; exit 1; }

depth() { sox "$1" -n stats 2>&1 | awk '/^Bit-depth/ { print $2 }'; }
in_depth="$(depth "$work/ramp.wav")"
out_depth="$(depth "$work/out.wav")"
echo "bit depth in: $in_depth, out: $out_depth"

[ "$out_depth" = "12/12" ] || { echo "FAIL: SP-1200 output has bit depth $out_depth, not 12/12"; exit 1; }
[ "$in_depth" != "12/12" ] || { echo "FAIL: the ramp itself already reads as 12 bits"; exit 1; }
echo "ok"
