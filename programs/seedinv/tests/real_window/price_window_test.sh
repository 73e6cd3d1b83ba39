#!/usr/bin/env bash
# A refused price table in a real window: seedprice_demo on the SDL back-end under an Xvfb of the
# test's own, typed into with xdotool as a user would. Pricing the clover lot from the table
# "BROKEN", whose fourth row holds "abc" for a price, brings up "Price table BROKEN.CSV, row 4:
# price is not a number" in a box over the screen; Enter takes it down and the screen says there
# is no price. The same lot from the sound table "SEED" costs 4.20 a pound (headless). The steps
# are first made headless, a picture and the screen's text after each; under Xvfb the X window
# is grabbed (xwd) after each step and must come to show that picture, and its text read back
# must be the same.
#   price_window_test.sh SEEDPRICE_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company" "$work/sound/company"
h="$work/headless"

# The sound table first, headless: the price and its unit.
s="$work/sound"
printf 'type SEED\\tCLOV2\\tGOLDLOT\\t\nwait\ntext %s/priced.txt\n' "$s" >"$s/commands"
timeout 120 "$demo" --headless "$s/company" <"$s/commands" >"$s/said" 2>"$s/demo.log" ||
  { echo "the headless run of the sound table failed"; cat "$s/demo.log"; exit 1; }
grep -qx "PR: 4.20" "$s/priced.txt" ||
  { echo "the sound table gave no 4.20:"; cat "$s/priced.txt"; exit 1; }
grep -qx "UN: L" "$s/priced.txt" || { echo "the sound table gave no unit:"; cat "$s/priced.txt"; exit 1; }

# Headless: the same keys through the session, a picture and the text of each step.
cat >"$h/commands" <<STEPS
shot $h/01-open.png
text $h/01-open.txt
type BROKEN\\tCLOV2\\tGOLDLOT\\t
boxed
shot $h/02-box.png
text $h/02-box.txt
key enter
wait
shot $h/03-answered.png
text $h/03-answered.txt
STEPS
run_headless "$h/company"
# The box names the table and its row; once answered the screen shows no price.
grep -qx "outside: Price table BROKEN.CSV, row 4: price is not a number" "$h/02-box.txt" ||
  { echo "no refusal naming the table and row in the box:"; cat "$h/02-box.txt"; exit 1; }
grep -qx "PR: no price" "$h/03-answered.txt" ||
  { echo "the screen does not say there is no price:"; cat "$h/03-answered.txt"; exit 1; }
! grep -q "BROKEN.CSV" "$h/03-answered.txt" || { echo "the box stayed up"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window

tell wait
window_same 01-open "$h"
xdotool type --delay 40 "BROKEN"; xdotool key --delay 40 Tab
xdotool type --delay 40 "CLOV2"; xdotool key --delay 40 Tab
xdotool type --delay 40 "GOLDLOT"; xdotool key --delay 40 Tab
printf 'boxed\n' >&7
demo_said boxed
window_same 02-box "$h"
xdotool key --delay 40 Return
tell wait
window_same 03-answered "$h"
end_demo seedprice_demo
echo "the real window showed the refused price table as headless: pictures in $work"
