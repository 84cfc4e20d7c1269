#!/usr/bin/env bash
# The fuzz configuration: clang, AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer, in a
# build folder of its own (the Release build stays gcc).
#
#   fuzz.sh build [dir]                    configure and build the fuzz targets
#   fuzz.sh run <dir> <target> <seconds>   fuzz one target (state, preset, names) from its seed corpus;
#                                          fails on any crash, hang, leak or sanitizer report
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

export CCACHE_SLOPPINESS=time_macros
export CCACHE_BASEDIR="$root"

case "${1:-}" in
build)
    dir="${2:-$root/build/fuzz}"
    cmake -S "$root" -B "$dir" -G Ninja \
        -DVORN_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG" >/dev/null
    cmake --build "$dir" -j "${JOBS:-$(nproc)}"
    ;;
run)
    dir="$2"; target="$3"; seconds="$4"
    binary="$dir/fuzz/vorn_fuzz_$target"
    seeds="$root/fuzz/corpus/$target"
    [ -x "$binary" ] || { echo "no $binary: run '$0 build $dir' first" >&2; exit 1; }
    [ -d "$seeds" ] || { echo "no seed corpus $seeds" >&2; exit 1; }

    # New inputs go to a working corpus in the build folder; the seeds in the repo stay as
    # they are.
    work="$dir/corpus/$target"
    artifacts="$dir/artifacts/$target"
    log="$dir/$target.log"
    mkdir -p "$work" "$artifacts"

    dict=()
    [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")

    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

    status=0
    "$binary" "$work" "$seeds" "${dict[@]}" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?

    runs="$(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)"
    echo "$target: ${runs:-?} executions in ${seconds} s, exit status $status"

    if [ "$status" -ne 0 ] || grep -aqE 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error:' "$log"; then
        tail -n 80 "$log"
        echo "Failing inputs are in $artifacts; reproduce with: $binary <input>" >&2
        exit 1
    fi
    ;;
*)
    sed -n '2,9p' "$0" >&2
    exit 2
    ;;
esac
