#!/bin/sh
# Copies the program and its skinning library to a folder of their own and
# tells which copy of the library the copied program loads: the one beside
# it, never the build's.
set -eu
program="$1"
library="$2"
folder="$(mktemp -d "${TMPDIR:-/tmp}/kest-copied-program.XXXXXX")"
trap 'rm -rf -- "$folder"' EXIT
cp "$program" "$library" "$folder/"
loaded="$(ldd "$folder/$(basename "$program")" | awk -v lib="$(basename "$library")" '$1 == lib { print $3 }')"
if [ "$loaded" != "$folder/$(basename "$library")" ]; then
  echo "the copied program loads \"$loaded\", not the library beside it in $folder" >&2
  readelf -d "$folder/$(basename "$program")" | grep -E 'RPATH|RUNPATH' >&2 || true
  exit 1
fi
