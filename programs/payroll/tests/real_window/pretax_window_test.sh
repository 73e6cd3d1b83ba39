#!/usr/bin/env bash
# A pre-tax deduction's flags in a real window: payroll_demo on the SDL back-end under an Xvfb of
# the test's own; "A" typed with xdotool into the first line of the flags ("PC") brings the note
# on the local income tax and 401K deductions in a box over the screen, and once it is closed
# the line shows "15A" (the exemptions of kind A added). The steps are first made headless, a
# picture and the screen's text after each; under Xvfb the X window is grabbed (xwd) and must
# come to show that picture, and its text read back must be the same.
#   pretax_window_test.sh PAYROLL_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
notes
click PC 1
wait
type A\\t
boxed
shot $h/01-note.png
text $h/01-note.txt
key enter
wait
shot $h/02-flags.png
text $h/02-flags.txt
STEPS
run_headless "$h/company"
grep -q "local income tax from 401K" "$h/01-note.txt" ||
  { echo "headless, no note in the box:"; cat "$h/01-note.txt"; exit 1; }
grep -qx "PC 1: 15A" "$h/02-flags.txt" ||
  { echo "headless, the flags are not 15A:"; cat "$h/02-flags.txt"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window '^(Vanta|Payroll Check)$'

printf 'notes\nwait\nwhere PC 1\n' >&7
read -r -t 30 answer <&8 || { echo "the demo did not say where the flags are"; exit 1; }
set -- $answer
[ "$1" = at ] || { echo "where: $answer"; exit 1; }
xdotool mousemove --window "$win" "$2" "$3" click 1
tell wait
xdotool type --delay 40 "A"; xdotool key --delay 40 Tab
printf 'boxed\n' >&7
demo_said boxed
window_same 01-note "$h"
xdotool key --delay 40 Return
tell wait
window_same 02-flags "$h"
end_demo payroll_demo
echo "the real window showed the note and the flags 15A, as headless: pictures in $work"
