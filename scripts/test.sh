#!/bin/sh
# Builds everything (installing what the build needs) and runs every test.
# BUILD_DIR chooses the build directory; CF_SANITIZE=ON builds with
# -fsanitize=address,undefined.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
build=${BUILD_DIR:-build-test}
cmake -S . -B "$build" -DCF_SANITIZE="${CF_SANITIZE:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
status=0
ctest --output-on-failure -j"$(nproc)" || status=$?
# CTest counts a test that skipped some of its cases as passed and names no
# reason for a whole skipped test; both reasons are in the tests' own output
# ("SKIP: ..." from private-tmp.sh, "SKIP   : ..." from QtTest).
log=Testing/Temporary/LastTest.log
[ ! -f "$log" ] || awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $3 }
    /^SKIP *: / { sub(/^SKIP *: /, ""); skips[++n] = "  " test ": " $0 }
    END {
        if (n == 0) exit
        print ""
        print "Skipped, with the reason:"
        for (i = 1; i <= n; i++) print skips[i]
    }' "$log"
exit "$status"
