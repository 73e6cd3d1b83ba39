#!/usr/bin/env bash
# F8 on a filed paycheck in a real window: payroll_demo on the SDL back-end under an Xvfb of the
# test's own; check 5001 typed with xdotool into the check-number prompt, F8 pressed and "V"
# typed into the question's box voids it; typed again, the check shows the void letter among its flags. Each
# step is first made headless, a picture and the screen's text; under Xvfb the X window is
# grabbed (xwd) and must come to show that picture, and its text read back must be the same.
#   void_window_test.sh PAYROLL_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
notes
boxtext V = Void
click NO 1
wait
type 5001\\r
wait
f8
boxed
shot $h/01-question.png
text $h/01-question.txt
type V\\r
wait
click NO 1
wait
erase 10
type 5001\\r
wait
shot $h/02-voided.png
text $h/02-voided.txt
STEPS
run_headless "$h/company"
grep -q "V = Void, D = Delete, Q = Quit" "$h/01-question.txt" ||
  { echo "headless, no question in the box:"; cat "$h/01-question.txt"; exit 1; }
grep -qxF "NO: 5001" "$h/02-voided.txt" ||
  { echo "headless, the check is not shown again:"; cat "$h/02-voided.txt"; exit 1; }
# The void letter among the flags.
grep -qxF "FL: 0" "$h/02-voided.txt" ||
  { echo "headless, the check is not shown voided:"; cat "$h/02-voided.txt"; exit 1; }
[ "${VOID_HEADLESS_ONLY:-}" = 1 ] && exit 0

r="$work/real" company="$work/real/company"
dir=$r
open_window '^(Vanta|Payroll Check)$'

click_number() {
  printf 'wait\nwhere NO 1\n' >&7
  read -r -t 30 answer <&8 || { echo "the demo did not say where the check number is"; exit 1; }
  set -- $answer
  [ "$1" = at ] || { echo "where: $answer"; exit 1; }
  xdotool mousemove --window "$win" "$2" "$3" click 1
}
printf 'notes\nboxtext V = Void\n' >&7
click_number
tell wait
xdotool type --delay 40 "5001"; xdotool key --delay 40 Return
tell wait
xdotool key --delay 40 F8
printf 'boxed\n' >&7
demo_said boxed
window_same 01-question "$h"
xdotool type --delay 40 "V"; xdotool key --delay 40 Return
tell wait
click_number
tell wait
xdotool key --delay 40 BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace \
  BackSpace BackSpace BackSpace
xdotool type --delay 40 "5001"; xdotool key --delay 40 Return
tell wait
window_same 02-voided "$h"
end_demo payroll_demo
echo "the real window voided the check with F8 and V and showed it voided, as headless: pictures in $work"
