#!/usr/bin/env bash
# The ThreadSanitizer configuration: clang and -fsanitize=thread over the plug-in's VST3 and LV2
# binaries, the offline host (vorn_render) and the thread tests (tests/ThreadTests.cmake), in a
# build folder of its own (the Release build stays gcc).
#
#   tsan.sh build [dir]          configure and build it
#   tsan.sh tests <dir>          run the thread tests under ThreadSanitizer
#   tsan.sh host <dir> vst3|lv2  render through the real binary, save its state, restore that
#                                state into a new instance and render again
# Each run fails on any ThreadSanitizer report that tsan/suppressions.txt does not name.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"

# halt_on_error stays off so that one run shows every report; the exit code tells.
export TSAN_OPTIONS="suppressions=$root/tsan/suppressions.txt exitcode=66 second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"

# Runs a command with its output in a log; fails on a non-zero exit or any report.
checked() {
    local log="$1"; shift
    local status=0
    "$@" >"$log" 2>&1 || status=$?
    local reports
    reports="$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)"
    if [ "$status" -ne 0 ] || [ "$reports" -ne 0 ]; then
        echo "exit status $status, $reports ThreadSanitizer reports; the log ($log):" >&2
        head -c 60000 "$log" >&2
        exit 1
    fi
    echo "$(basename "$log" .log): no ThreadSanitizer report ($(grep -c 'suppressed' "$log" || true) lines on suppressions)"
}

case "${1:-}" in
build)
    dir="${2:-$root/build/tsan}"
    cmake -S "$root" -B "$dir" -G Ninja \
        -DVORN_TSAN=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" >/dev/null
    cmake --build "$dir" -j "${JOBS:-$(nproc)}"
    ;;
tests)
    dir="$2"
    binary="$dir/tsan/vorn_thread_tests"
    [ -x "$binary" ] || { echo "no $binary: run '$0 build $dir' first" >&2; exit 1; }
    checked "$dir/thread-tests.log" "$binary" --gtest_filter="$(cat "$dir/thread-tests.filter")" --gtest_brief=1
    grep -E '^\[  (PASSED|FAILED|SKIPPED) ' "$dir/thread-tests.log" || true
    ;;
host)
    dir="$2"; format="$3"
    render="$dir/tools/vorn_render"
    case "$format" in
        vst3) plugin="$(find "$dir/Vorn_artefacts" -name Vorn.vst3 -type d | head -n 1)" ;;
        lv2) plugin="$(find "$dir/Vorn_artefacts" -name Vorn.lv2 -type d | head -n 1)" ;;
        *) echo "format: vst3 or lv2" >&2; exit 2 ;;
    esac
    [ -x "$render" ] && [ -n "$plugin" ] || { echo "not built: run '$0 build $dir' first" >&2; exit 1; }

    # The plug-in keeps its bank and settings under the home folder: a scratch one.
    work="$dir/host-$format"
    rm -rf "$work"
    mkdir -p "$work/home"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"

    # Settings that change the latency while audio runs (HOLD, the model), so that the
    # plug-in's timer reports a new latency during the render, and MATCH.
    checked "$work/render.log" "$render" --plugin "$plugin" --signal demo --duration 2 --rate 48000 --block 256 \
        --param "Model=SP-1200" --param "Hold=Free" --param "Match=ON" --param "Input=3" \
        --save-state "$work/state.bin" --output "$work/first.wav"
    checked "$work/restore.log" "$render" --plugin "$plugin" --signal demo --duration 2 --rate 48000 --block 256 \
        --load-state "$work/state.bin" --save-state "$work/state-again.bin" --output "$work/second.wav"
    ;;
*)
    sed -n '2,10p' "$0" >&2
    exit 2
    ;;
esac
