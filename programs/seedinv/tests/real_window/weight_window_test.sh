#!/usr/bin/env bash
# The weight key in a real window: seedweight_demo on the SDL back-end under an Xvfb of the
# test's own, typed into with xdotool as a user would. The lot is typed, the unit and package
# left empty; on the quantity Ctrl-S (key 19) reads the scale, a pty of the demo's own: "12.5 L"
# puts 12.5 into the quantity and "L" into the empty unit; then "5 KG" is converted into that
# unit (11.0231 pounds); a scale that does not answer changes nothing (headless only). The
# steps are first made headless, a picture and the screen's text after each; under Xvfb the X
# window is grabbed (xwd) after each step and must come to show that picture, and its text read
# back must be the same.
#   weight_window_test.sh SEEDWEIGHT_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done

xvfb_pid= demo_pid=
cleanup() {
  exec 7>&- 2>/dev/null || true
  if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
shot $h/01-open.png
text $h/01-open.txt
type L-100\\t\\t\\t
wait
scale 12.5 L
weigh
wait
shot $h/02-weighed.png
text $h/02-weighed.txt
scale 5 KG
weigh
wait
shot $h/03-converted.png
text $h/03-converted.txt
scale
weigh
wait
text $h/04-silent.txt
STEPS
timeout 120 "$demo" --headless "$h/company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
expect() {
  grep -qx "$2" "$h/$1.txt" || { echo "step $1 does not show \"$2\":"; cat "$h/$1.txt"; exit 1; }
}
expect 01-open "QT:"
expect 01-open "UM:"
expect 02-weighed "QT: 12.5"
expect 02-weighed "UM: L"
expect 03-converted "QT: 11.0231"
expect 03-converted "UM: L"
# A scale that does not answer leaves the quantity as it was.
expect 04-silent "QT: 11.0231"

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
mkfifo "$dir/in" "$dir/out"
timeout 180 "$demo" --sdl "$dir/company" <"$dir/in" >"$dir/out" 2>"$dir/demo.log" &
demo_pid=$!
exec 7>"$dir/in" 8<"$dir/out"
read -r -t 30 open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true

heard() {
  local line
  while read -r -t 30 line <&8; do [ "$line" = "$1" ] && return 0; done
  echo "the demo did not say \"$1\""; cat "$dir/demo.log"; exit 1
}
same() {
  local shot=$1 tries=0
  until xwd -silent -id "$win" -out "$dir/$shot.xwd" &&
    "$compare" "$h/$shot.png" "$dir/$shot.xwd" "$dir/$shot-window.png" >"$dir/$shot.cmp" 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 50 ] || { echo "step $shot: $(cat "$dir/$shot.cmp")"; exit 1; }
    sleep 0.2
  done
  printf 'text %s\nsay %s\n' "$dir/$shot.txt" "$shot" >&7
  heard "$shot"
  diff -u "$h/$shot.txt" "$dir/$shot.txt" || { echo "step $shot: the window's text differs"; exit 1; }
}

printf 'wait\nsay 1\n' >&7
heard 1
same 01-open
xdotool type --delay 40 "L-100"
xdotool key --delay 40 Tab Tab Tab
printf 'wait\nscale 12.5 L\nsay 2\n' >&7
heard 2
xdotool key --delay 40 ctrl+s
printf 'wait\nsay weighed\n' >&7
heard weighed
same 02-weighed
printf 'scale 5 KG\nsay 3\n' >&7
heard 3
xdotool key --delay 40 ctrl+s
printf 'wait\nsay converted\n' >&7
heard converted
same 03-converted
exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "seedweight_demo ended with $rc"; cat "$dir/demo.log"; exit 1; }
echo "the real window weighed the line as headless: pictures in $work"
