#!/bin/sh
# Benchmark of korvexal-cli against its floors, side by side: wall time
# (hyperfine) and peak memory (/usr/bin/time -v), each as a median, with the
# ratio to a bare Qt program. Installs hyperfine, socat and time when missing,
# builds a release build into BUILD_DIR (default build-bench), and measures in
# a private /tmp (a mount namespace), never on the host's /tmp.
set -e
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
if [ "${CF_PRIVATE_TMP:-}" != 1 ]; then
    sh scripts/deps.sh hyperfine socat time python3 pkgconf
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCF_SANITIZE=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target korvexal-cli cf-test-agent >/dev/null
    # --no-as-needed keeps QtNetwork loaded, as it is for the tool.
    # shellcheck disable=SC2046
    c++ -O2 -fPIC bench/qtfloor.cpp -o "$build/bench-qt-floor" \
        $(pkg-config --cflags Qt5Core Qt5Network) \
        -Wl,--no-as-needed $(pkg-config --libs Qt5Core Qt5Network)
    cc -O2 bench/exchange.c -o "$build/bench-exchange"
    exec sh tests/private-tmp.sh sh bench/run.sh "$@"
fi
exec python3 bench/measure.py "$build"
