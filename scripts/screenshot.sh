#!/usr/bin/env bash
# Takes the README's pictures: the editor once per converter model (docs/editor.png,
# editor-sp1200.png, editor-m93.png, editor-zx.png) with music running through the processor, and
# the browser, its save panel, a folder deletion's question and its preset menu (docs/browser.png,
# docs/save-panel.png, docs/delete-folder.png, docs/browser-menu.png): the real window at its
# design size on a private X server, read back from the server. Needs a build (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

VORN_SCREENSHOT_DIR="$root/docs" "$build/tests/vorn_editor_tests" \
    --gtest_filter='EditorScreenshot.*' > /dev/null
VORN_SCREENSHOT_DIR="$root/docs" "$build/tests/vorn_browser_tests" \
    --gtest_filter='BrowserInEditor.PicturesOfTheBrowserAndTheSavePanel:BrowserInEditor.PictureOfAFolderDeletionAskedFirst:BrowserInputReal.PictureOfThePresetMenu' > /dev/null
echo "Wrote $root/docs/editor.png, editor-sp1200.png, editor-m93.png, editor-zx.png, browser.png, save-panel.png, delete-folder.png and browser-menu.png"
