#!/bin/sh
# Replays each seed corpus with -print_coverage=1 and lists the functions of
# the value, filter, display, rendering and parser code that no target
# reaches. Fails when any is left but a compiler-made destructor, whose
# out-of-line copy only runs while an exception unwinds.
# BUILD_DIR chooses the build, as for run.sh.
set -e
cd "$(dirname "$0")/.."
. fuzz/common.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in reply attribute parser; do
    # shellcheck disable=SC2046
    "$build/fuzz_$target" $(replay_options "$target") -runs=0 -print_coverage=1 \
        "fuzz/corpus/$target" </dev/null >/dev/null 2>"$work/$target.log"
    sed -n 's/^\(UN\)\{0,1\}COVERED_FUNC: hits: [0-9]* edges: [0-9]*\/[0-9]* /\1 /p' \
        "$work/$target.log" >>"$work/functions"
done
# Each line: "UN" or nothing, a blank, the function and its file:line. A
# function counts as reached when any target reaches it.
grep -E '/src/(values|filters|display|rendering|parser)\.cpp:[0-9]+$' "$work/functions" |
    awk '{ reached = substr($0, 1, 1) != "U"; sub(/^(UN)? /, "")
           seen[$0] = 1; if (reached) hit[$0] = 1 }
         END { for (f in seen) { total++
                 if (f in hit) { covered++; continue }
                 if (f ~ /::~/) { print "not reached (compiler-made destructor): " f; continue }
                 print "not reached: " f; missed++ }
               printf "%d of %d functions reached\n", covered, total
               exit missed > 0 }'
