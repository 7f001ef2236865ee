#!/bin/sh
# Sets up, builds and runs every test of Movalto (fresh Debian 12 machine).
set -eu
root=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
"$root/scripts/setup"
"$root/scripts/build"
exec "$root/scripts/test" "$@"
