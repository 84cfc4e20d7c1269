#!/usr/bin/env bash
# Takes the README's pictures of the editor (docs/editor*.png), one per converter model: the real
# window at its design size on a private X server with music running through the processor, read
# back from the server. Needs a build (scripts/build.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

VORN_SCREENSHOT_DIR="$root/docs" "$build/tests/vorn_tests" --gtest_filter='EditorScreenshot.*' > /dev/null
echo "Wrote $root/docs/editor.png, editor-sp1200.png, editor-m93.png and editor-zx.png"
