#!/bin/sh
# Builds korvexal-cli (installing what the build needs) and runs it with the
# given arguments, "help" when none are given.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCF_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
[ $# -gt 0 ] || set -- help
exec "$build/korvexal-cli" "$@"
