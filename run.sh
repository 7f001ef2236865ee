#!/bin/sh
# Sets up, builds and starts Movalto under Wine (fresh Debian 12 machine).
# Only the program folder is built; ./test.sh builds the tests.
set -eu
root=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
"$root/scripts/setup"
"$root/scripts/build" program
exec "$root/scripts/start"
