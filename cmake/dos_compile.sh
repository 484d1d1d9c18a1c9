#!/bin/sh
# Compiles one source of a DOS program: removes the program made before
# (its .COM file, the first argument), then runs the compiler with the
# rest. A program whose sources changed is so never left from an older
# build when a compile fails; the size check makes it anew after a link.
set -eu
rm -f "$1"
shift
exec "$@"
