#!/usr/bin/env bash
# The host installed into a prefix and that prefix moved elsewhere still runs: it takes its
# shared libraries and QUINTERA.LIB / RVXWIN.LIB from its own tree, never from the build tree.
#   install_test.sh CMAKE BUILD SOURCE DEMO_COMPANY SOURCES SANITIZED
# The installed files do not name the build folder, nor the source folder unless SANITIZED is
# 1 (the sanitizers keep the source file of each check), the moved host opens the demo
# company's menu, and with its share/vanta/lib taken away it refuses to start (it does not
# fall back on the build's data/lib).
set -euo pipefail
cmake=$1 build=$2 source=$3 builder=$4 sources=$5 sanitized=$6

# Outside both trees, so that nothing found there can come from them.
work=$(mktemp -d "${TMPDIR:-/tmp}/vanta-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/shots"
"$cmake" --install "$build" --prefix "$work/installed" --strip >"$work/install.log"
mv "$work/installed" "$work/moved"
prefix=$work/moved
host=$prefix/bin/vanta_host

faults=0
folders=("$build")
[ "$sanitized" = 1 ] || folders+=("$source")
for dir in "${folders[@]}"; do
  if named=$(grep -rlF "$dir" "$prefix"); then
    echo "installed files that name $dir:"; echo "$named"; faults=1
  fi
done
if ldd "$host" | grep -F "$build"; then
  echo "the installed host loads libraries of the build tree"; faults=1
fi
if ldd "$host" | grep "not found"; then
  echo "the installed host misses libraries"; faults=1
fi

timeout 60 "$builder" "$sources" "$work/company" >/dev/null
printf 'open MENU\nwait\nshot menu\n' >"$work/tour.txt"
unset DISPLAY
# Runs the tour with the moved host, its output into LOG; rc is what it ended with.
run_host() {
  set +e
  timeout 60 "$host" --headless --tour "$work/tour.txt" --shots "$work/shots" "$work/company" \
    >"$1" 2>&1
  rc=$?
  set -e
}

run_host "$work/host.log"
if [ $rc -ne 0 ]; then
  echo "the moved host ended with $rc:"; cat "$work/host.log"; faults=1
elif ! python3 "$(dirname "$0")/../../tools/demo/tests/png_colours.py" "$work/shots/menu.png"; then
  faults=1
fi

# Without its own libraries the host says so and stops.
rm -rf "$prefix/share/vanta/lib"
run_host "$work/bare.log"
if [ $rc -eq 0 ]; then
  echo "the host ran without QUINTERA.LIB and RVXWIN.LIB in its tree:"; cat "$work/bare.log"
  faults=1
elif ! grep -q "not beside the program" "$work/bare.log"; then
  echo "the host without its libraries did not say so:"; cat "$work/bare.log"; faults=1
fi
[ $faults -eq 0 ] && echo "installed and moved host ran from $prefix"
exit $faults
