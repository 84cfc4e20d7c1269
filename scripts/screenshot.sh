#!/usr/bin/env bash
# Takes the README's picture of the editor (docs/editor.png): the real window at its design size
# on a private X server, read back from the server. Needs a build (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

VORN_SCREENSHOT_DIR="$root/docs" "$build/tests/vorn_editor_tests" --gtest_filter='EditorScreenshot.*' > /dev/null
echo "Wrote $root/docs/editor.png"
