# shellcheck shell=sh
# Sourced from the top of the tree by run.sh and coverage.sh: builds the
# libFuzzer targets with clang and sets what every run of them needs.
# BUILD_DIR chooses the build (default build-fuzz).
sh scripts/deps.sh clang libclang-rt-dev
build=${BUILD_DIR:-build-fuzz}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# Full stacks on allocation, so the Qt leak suppressions can match.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

# The options of every run of a target: the words of its input, and a timeout
# far above the slowest valid input. That is a rich-text value of 200,000
# characters full of tags, whose plain-text conversion makes some 130,000
# regular-expression matches: about 12 s under these sanitizers on an idle
# machine, 21 s with every core busy.
# fuzz_attribute also needs room for its seeds past the 200,000-character
# limit (libFuzzer's default stops at 4,096 bytes).
target_options() {
    case $1 in
    attribute) echo "-dict=fuzz/$1.dict -timeout=120 -max_len=262144" ;;
    *) echo "-dict=fuzz/$1.dict -timeout=120" ;;
    esac
}

# A replay ends soon after it starts, which can race libFuzzer's memory-watch
# thread into a false leak report from pthread_getattr_np: replays run
# without that thread.
replay_options() {
    echo "$(target_options "$1") -rss_limit_mb=0"
}
