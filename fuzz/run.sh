#!/bin/sh
# Builds the libFuzzer targets with clang, replays every corpus file (seeds
# and inputs that once found a fault), then fuzzes each target for a bounded
# time. Fails on any crash, timeout or sanitizer report.
# FUZZ_SECONDS sets the time per target (default 60); BUILD_DIR the build.
# With arguments, "run.sh TARGET FILE..." replays only those inputs on
# fuzz_TARGET (reply, attribute or parser), as a failure is reproduced.
set -e
cd "$(dirname "$0")/.."
. fuzz/common.sh
seconds=${FUZZ_SECONDS:-60}

# The parser reads standard input for "--stdin": let it find the end at once.
if [ $# -gt 0 ]; then
    target=$1
    shift
    # shellcheck disable=SC2046
    exec "$build/fuzz_$target" $(replay_options "$target") "$@" </dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in reply attribute parser; do
    fuzzer="$build/fuzz_$target"
    echo "== fuzz_$target: replaying fuzz/corpus/$target"
    # shellcheck disable=SC2046
    "$fuzzer" $(replay_options "$target") -runs=0 "fuzz/corpus/$target" </dev/null >/dev/null
    echo "== fuzz_$target: fuzzing for ${seconds}s"
    mkdir -p "$work/$target" "$work/artifacts-$target"
    # New inputs go to a scratch corpus; the repository keeps only its seeds.
    # shellcheck disable=SC2046
    if ! "$fuzzer" $(target_options "$target") -max_total_time="$seconds" \
        -print_final_stats=0 -artifact_prefix="$work/artifacts-$target/" \
        "$work/$target" "fuzz/corpus/$target" </dev/null >"$work/$target.log" 2>&1; then
        tail -n 60 "$work/$target.log"
        for found in "$work/artifacts-$target"/*; do
            [ -f "$found" ] || continue
            echo "input that failed ($found), base64:"
            base64 "$found"
        done
        echo "replay it: base64 -d >input, then sh fuzz/run.sh $target input"
        exit 1
    fi
    tail -n 1 "$work/$target.log"
done
echo "fuzzing found nothing"
