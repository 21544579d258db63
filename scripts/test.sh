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
ctest --output-on-failure -j"$(nproc)"
