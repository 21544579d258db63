#!/bin/sh
# Builds the libFuzzer targets with clang, replays every corpus file (seeds
# and inputs that once found a fault), then fuzzes each target for a bounded
# time. Fails on any crash or sanitizer report.
# FUZZ_SECONDS sets the time per target (default 60); BUILD_DIR the build.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh clang libclang-rt-dev
build=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# Full stacks on allocation, so the Qt leak suppressions can match.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in reply attribute parser; do
    fuzzer="$build/fuzz_$target"
    echo "== fuzz_$target: replaying fuzz/corpus/$target"
    # The parser reads standard input for "--stdin": let it find the end at once.
    "$fuzzer" -runs=0 "fuzz/corpus/$target" </dev/null >/dev/null
    echo "== fuzz_$target: fuzzing for ${seconds}s"
    mkdir -p "$work/$target" "$work/artifacts-$target"
    # New inputs go to a scratch corpus; the repository keeps only its seeds.
    if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=0 \
        -artifact_prefix="$work/artifacts-$target/" \
        "$work/$target" "fuzz/corpus/$target" </dev/null >"$work/$target.log" 2>&1; then
        tail -n 60 "$work/$target.log"
        for found in "$work/artifacts-$target"/*; do
            [ -f "$found" ] || continue
            echo "input that failed ($found), base64:"
            base64 "$found"
        done
        exit 1
    fi
    tail -n 1 "$work/$target.log"
done
echo "fuzzing found nothing"
