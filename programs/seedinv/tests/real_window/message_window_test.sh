#!/usr/bin/env bash
# The seed-count message in a real window: seedunits_demo on the SDL back-end under an Xvfb of
# the test's own, typed into with xdotool as a user would. A conversion of seeds into pounds for
# a lot that has no seed count brings up "Seedcount is required for conversion" in a box over
# the screen, naming the lot's item and the lot; Enter takes it down and the screen says there is
# no result. The steps are first made headless (the box drawn there too), a picture and the
# screen's text after each; under Xvfb the X window is grabbed (xwd) after each step and must
# come to show that picture, and its text read back must be the same.
#   message_window_test.sh SEEDUNITS_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

# Headless: the same keys through the session, a picture and the text of each step.
cat >"$h/commands" <<STEPS
shot $h/01-open.png
text $h/01-open.txt
type L-102\\t500000\\tS\\tL\\t
boxed
shot $h/02-box.png
text $h/02-box.txt
key enter
wait
shot $h/03-answered.png
text $h/03-answered.txt
STEPS
run_headless "$h/company"
# The box names the lot's item and the lot on a line of their own, and the screen shows no result.
grep -qx "outside: Seedcount is required for conversion" "$h/02-box.txt" ||
  { echo "no seed-count message in the box:"; cat "$h/02-box.txt"; exit 1; }
grep -qx "outside: SWEETCORN.L-102" "$h/02-box.txt" ||
  { echo "the box does not name the item and lot:"; cat "$h/02-box.txt"; exit 1; }
grep -qx "RS: no seed count" "$h/03-answered.txt" ||
  { echo "the screen does not say there is no result:"; cat "$h/03-answered.txt"; exit 1; }
! grep -q "Seedcount" "$h/03-answered.txt" || { echo "the box stayed up"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window

tell wait
window_same 01-open "$h"
xdotool type --delay 40 "L-102"; xdotool key --delay 40 Tab
xdotool type --delay 40 "500000"; xdotool key --delay 40 Tab
xdotool type --delay 40 "S"; xdotool key --delay 40 Tab
xdotool type --delay 40 "L"; xdotool key --delay 40 Tab
printf 'boxed\n' >&7
demo_said boxed
window_same 02-box "$h"
xdotool key --delay 40 Return
tell wait
window_same 03-answered "$h"
end_demo seedunits_demo
echo "the real window showed the seed-count message as headless: pictures in $work"
