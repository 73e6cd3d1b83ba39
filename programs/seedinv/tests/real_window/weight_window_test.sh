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

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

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
run_headless "$h/company"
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

r="$work/real" company="$work/real/company"
dir=$r
open_window

printf 'wait\nsay 1\n' >&7
demo_said 1
window_same 01-open "$h"
xdotool type --delay 40 "L-100"
xdotool key --delay 40 Tab Tab Tab
printf 'wait\nscale 12.5 L\nsay 2\n' >&7
demo_said 2
xdotool key --delay 40 ctrl+s
printf 'wait\nsay weighed\n' >&7
demo_said weighed
window_same 02-weighed "$h"
printf 'scale 5 KG\nsay 3\n' >&7
demo_said 3
xdotool key --delay 40 ctrl+s
printf 'wait\nsay converted\n' >&7
demo_said converted
window_same 03-converted "$h"
end_demo seedweight_demo
echo "the real window weighed the line as headless: pictures in $work"
