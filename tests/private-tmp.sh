#!/bin/sh
# Runs a test inside a private /tmp (its own mount namespace with a tmpfs), so
# that the test agent's sockets never touch the host's /tmp/cfipc0.
# Exit 77 tells CTest the test was skipped because that is refused here, with
# the refusal's own words; under CI it is a failure instead, since these tests
# must run there.
map=
[ "$(id -u)" -eq 0 ] || map=--map-root-user
# The trial does what the run below does, so its error is the one that matters.
if ! refusal=$(unshare --mount --propagation private $map \
    mount -t tmpfs -o mode=1777 tmpfs /tmp 2>&1); then
    reason="a private /tmp is refused on this machine: $(echo "$refusal" | paste -sd ' ')"
    if [ "${CI:-}" = true ]; then
        echo "$reason" >&2
        exit 1
    fi
    echo "SKIP: $reason"
    exit 77
fi
exec unshare --mount --propagation private $map sh -c \
    'mount -t tmpfs -o mode=1777 tmpfs /tmp && CF_PRIVATE_TMP=1 exec "$@"' sh "$@"
