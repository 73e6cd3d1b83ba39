#!/usr/bin/env bash
# The demo tour run by the host program on a company made for the test, and its pictures
# checked: each `shot` of the tour wrote a PNG that is not one flat colour.
#   tour_test.sh headless|xvfb DEMO_COMPANY VANTA_HOST SOURCES WORK
# xvfb: the host opens its SDL window on an Xvfb server of its own; the test is skipped
# (exit 77) when Xvfb is not installed.
set -euo pipefail
mode=$1 builder=$2 host=$3 sources=$4 work=$5

xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work/shots"
timeout 60 "$builder" "$sources" "$work/company" >/dev/null

host_args=()
if [ "$mode" = xvfb ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb is not installed: skipped"
    exit 77
  fi
  # Xvfb picks a free display itself and writes its number once it takes connections.
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  display=
  read -r -t 20 display <"$work/display" || true
  if [ -z "$display" ]; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
  fi
  export DISPLAY=":$display"
  host_args=(--sdl)
else
  unset DISPLAY
fi

set +e
timeout 90 "$host" "${host_args[@]}" --tour "$sources/tour.txt" --shots "$work/shots" \
  "$work/company" >"$work/host.log" 2>&1
rc=$?
set -e
cat "$work/host.log"
if [ $rc -ne 0 ]; then echo "vanta_host ended with $rc"; exit 1; fi
if [ "$mode" = xvfb ] && grep -q "no display" "$work/host.log"; then
  echo "the host did not open its window on $DISPLAY"; exit 1
fi

# Every picture the tour names, each with more than one colour in it.
faults=0
for name in $(sed -n 's/^[[:space:]]*shot[[:space:]]\+//p' "$sources/tour.txt"); do
  png="$work/shots/$name.png"
  if [ ! -s "$png" ]; then echo "missing: $png"; faults=1; continue; fi
  if ! python3 "$(dirname "$0")/png_colours.py" "$png"; then faults=1; fi
done
[ $faults -eq 0 ] && echo "tour pictures in $work/shots"
exit $faults
