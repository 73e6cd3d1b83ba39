#!/usr/bin/env bash
# Filing a library twice leaves the library and its own journal beside it, and nothing else:
# no temporary file, no temporary journal.
set -eu
screenc=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for run in 1 2; do
  "$screenc" --lib "$dir/RVXWIN.LIB" --system >/dev/null
  left=$(cd "$dir" && ls -A | sort | tr '\n' ' ')
  if [ "$left" != "RVXWIN.LIB RVXWIN.LIB.JNL " ]; then
    echo "run $run left: $left" >&2
    exit 1
  fi
done
