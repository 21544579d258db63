#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
# Usage: scripts/deps.sh [extra packages...]
# Everything it and apt print goes to standard error: the callers' standard
# output is the tool's own result.
set -e
exec >&2
need="cmake g++ make git qtbase5-dev tzdata util-linux $*"
missing=
for p in $need; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo=
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "$0: missing packages:$missing; installing them needs root, and sudo is not installed: run this as root, or install sudo"
        exit 1
    fi
    sudo=sudo
fi
echo "installing:$missing"
# Through env, since sudo clears the environment: tzdata must not ask questions.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
