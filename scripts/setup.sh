#!/usr/bin/env bash
# Installs what is missing, builds Release, installs the VST3 and LV2 bundles into the user's
# plug-in folders and renders a short demo through the installed plug-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

artefacts="$build/Vorn_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vorn.vst3" "$HOME/.lv2/Vorn.lv2"
cp -r "$artefacts/VST3/Vorn.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Vorn.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Vorn.vst3 and $HOME/.lv2/Vorn.lv2"

# The demo goes through the installed VST3 binary, loaded the way a DAW loads it.
demo="$build/vorn-demo.wav"
"$build/tools/vorn_render" \
    --plugin "$HOME/.vst3/Vorn.vst3" \
    --signal demo --duration 6 --rate 48000 \
    --param "Model=SP-1200" --param "Input=3" --param "Output=-3" --param "Mix=10" \
    --preroll 0.1 --output "$demo"
echo "Demo: $demo"

# Play it only where there is somewhere to play it; never fail for want of a sound card.
has_audio_device() {
    command -v play > /dev/null || return 1
    [ -n "${XDG_RUNTIME_DIR:-}" ] && { [ -S "$XDG_RUNTIME_DIR/pulse/native" ] || [ -S "$XDG_RUNTIME_DIR/pipewire-0" ]; } && return 0
    compgen -G "/dev/snd/pcmC*D*p" > /dev/null
}

if has_audio_device; then
    timeout 30 play -q "$demo" || echo "Could not play the demo here; open $demo in any audio player."
else
    echo "No audio device found; open $demo in any audio player."
fi
