#!/usr/bin/env bash
# Takes the README's pictures (docs/editor.png, docs/browser.png, docs/save-panel.png): the real
# window at its design size on a private X server, read back from the server. Needs a build
# (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

VORN_SCREENSHOT_DIR="$root/docs" "$build/tests/vorn_tests" \
    --gtest_filter='EditorScreenshot.*:BrowserInEditor.PicturesOfTheBrowserAndTheSavePanel' > /dev/null
echo "Wrote $root/docs/editor.png, browser.png and save-panel.png"
