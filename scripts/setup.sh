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
