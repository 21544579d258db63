#!/bin/sh
# Runs a test inside a private /tmp (its own mount namespace with a tmpfs), so
# that the test agent's sockets never touch the host's /tmp/cfipc0.
# Exit 77 tells CTest the test was skipped because namespaces are refused here;
# under CI that is a failure instead, since these tests must run there.
map=
[ "$(id -u)" -eq 0 ] || map=--map-root-user
if ! unshare --mount --propagation private $map true 2>/dev/null; then
    if [ "${CI:-}" = true ]; then
        echo "mount namespaces are refused on this machine" >&2
        exit 1
    fi
    echo "SKIP: mount namespaces are refused on this machine (unshare failed)"
    exit 77
fi
exec unshare --mount --propagation private $map sh -c \
    'mount -t tmpfs -o mode=1777 tmpfs /tmp && CF_PRIVATE_TMP=1 exec "$@"' sh "$@"
