#!/bin/sh
# Benchmark of korvexal-cli against its floors, side by side: wall time and
# peak memory, each as a median, with the ratio to a floor timed alongside.
# Installs hyperfine, socat and time when missing, builds a release build into
# BUILD_DIR (default build-bench), and measures in a private /tmp (a mount
# namespace), never on the host's /tmp.
# Usage: bench/run.sh [floors] [exchange] [profile]
#   floors    the tool against a bare Qt program, a C exchange and socat
#   exchange  the tool against a Qt program making the same exchanges
#   profile   instructions per function (callgrind) on a 1 MB listing
# With no argument, floors and exchange.
set -e
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-bench}
if [ "${CF_PRIVATE_TMP:-}" != 1 ]; then
    extra=
    case " $* " in *" profile "*) extra=valgrind ;; esac
    # shellcheck disable=SC2086
    sh scripts/deps.sh hyperfine socat time python3 pkgconf $extra
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCF_SANITIZE=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target korvexal-cli cf-test-agent >/dev/null
    # --no-as-needed keeps QtNetwork loaded, as it is for the tool.
    # shellcheck disable=SC2046
    c++ -O2 -fPIC bench/qtfloor.cpp -o "$build/bench-qt-floor" \
        $(pkg-config --cflags Qt5Core Qt5Network) \
        -Wl,--no-as-needed $(pkg-config --libs Qt5Core Qt5Network)
    # shellcheck disable=SC2046
    c++ -O2 -fPIC -Wall -Wextra bench/exchangefloor.cpp -o "$build/bench-exchange-floor" \
        $(pkg-config --cflags --libs Qt5Core Qt5Network)
    cc -O2 bench/exchange.c -o "$build/bench-exchange"
    cc -O2 bench/spawn.c -o "$build/bench-spawn"
    exec sh tests/private-tmp.sh sh bench/run.sh "$@"
fi
exec python3 bench/measure.py "$build" "$@"
