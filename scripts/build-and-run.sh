#!/bin/sh
# Builds korvexal-cli (installing what the build needs) and runs it with the
# given arguments, "help" when none are given. Standard output carries only
# the tool's own output: the set-up's goes to standard error or nowhere.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh >&2
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
[ $# -gt 0 ] || set -- help
exec "$build/korvexal-cli" "$@"
