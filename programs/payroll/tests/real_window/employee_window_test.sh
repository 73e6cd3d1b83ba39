#!/usr/bin/env bash
# Choosing the employee of a paycheck in a real window: payroll_demo on the SDL back-end under an
# Xvfb of the test's own, typed into with xdotool as a user would. The employee's ID typed into
# the employee prompt brings his address, the Regular and Overtime lines at his rate (80.00
# hours at 20.00, none at 30.00), the wage account of the System Defaults on the lines and the
# cash account. The steps are first made headless, a picture and the screen's text after each;
# under Xvfb the X window is grabbed (xwd) after each step and must come to show that picture,
# and its text read back must be the same.
#   employee_window_test.sh PAYROLL_DEMO WINDOW_COMPARE WORK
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
type E100\\r
wait
shot $h/02-employee.png
text $h/02-employee.txt
type \\t\\t\\t\\t\\t\\t\\t
erase 4
type 4000\\r
wait
shot $h/03-hours.png
text $h/03-hours.txt
STEPS
run_headless "$h/company"
for want in "UD 1: Regular" "UD 2: Overtime" "UN 1: 80.00" "UN 2: .00" "RT 1: 20.00" \
  "RT 2: 30.00" "GA 1: 6000" "NA: 1000" "# 1: Dana Fields" "ST: CA"; do
  grep -qxF "$want" "$h/02-employee.txt" ||
    { echo "headless, the chosen employee does not show \"$want\":"; cat "$h/02-employee.txt"; exit 1; }
done
for want in "UN 1: 40.00" "GP 1: 800.00" "GW: 800.00"; do
  grep -qxF "$want" "$h/03-hours.txt" ||
    { echo "headless, the typed hours do not show \"$want\":"; cat "$h/03-hours.txt"; exit 1; }
done
for want in "GP 1: 1600.00" "GW: 1600.00"; do
  grep -qxF "$want" "$h/02-employee.txt" ||
    { echo "headless, the chosen employee's gross is not \"$want\":"; cat "$h/02-employee.txt"; exit 1; }
done
! grep -qx "UD 1: Regular" "$h/01-open.txt" || { echo "the blank check has lines"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
# The window's title is the screen's caption once the screen has started.
open_window '^(Vanta|Payroll Check)$'

tell wait
window_same 01-open "$h"
xdotool type --delay 40 "E100"; xdotool key --delay 40 Return
tell wait
window_same 02-employee "$h"
# Seven tabs from the employee to the first line's hours; 40.00 hours typed over the 80.00 halve
# the line's pay, its distribution amount and the gross.
xdotool key --delay 40 Tab Tab Tab Tab Tab Tab Tab BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 40 "4000"; xdotool key --delay 40 Return
tell wait
window_same 03-hours "$h"
end_demo payroll_demo
echo "the real window showed the chosen employee's lines and accounts, and the typed hours' gross, as headless: pictures in $work"
