#!/usr/bin/env bash
# The taxes and the net pay of a paycheck in a real window: payroll_demo on the SDL back-end
# under an Xvfb of the test's own, on a company with the sample withholding tables, typed into
# with xdotool as a user would. The employee's ID typed into the employee prompt brings his
# lines (80.00 hours at 20.00 every other week) and the taxes from the tables; 40.00 hours typed
# over the 80.00 compute them again. The steps are first made headless, a picture and the
# screen's text after each; under Xvfb the X window is grabbed (xwd) after each step and must
# come to show that picture, and its text read back must be the same.
#   taxes_window_test.sh PAYROLL_DEMO WINDOW_COMPARE TABLES WORK
set -euo pipefail
demo=$1 compare=$2 tables=$3 work=$4

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
type E100\\r
wait
shot $h/01-employee.png
text $h/01-employee.txt
type \\t\\t\\t\\t\\t\\t\\t
erase 4
type 4000\\r
wait
shot $h/02-hours.png
text $h/02-hours.txt
STEPS
timeout 120 "$demo" --headless "$h/company" "$tables" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
expect() {
  local file=$1
  shift
  for want in "$@"; do
    grep -qxF "$want" "$file" ||
      { echo "headless, $(basename "$file") does not show \"$want\":"; cat "$file"; exit 1; }
  done
}
# 1,600.00 every other week: federal tax 10 percent of the annual 41,600.00 less 4,000.00 above
# 10,000.00 (106.15), FICA 6.2 and Medicare 1.45 percent, Minnesota 625.00 and 5 percent above
# 25,000.00 of the annual 41,600.00 less 2,000.00 (52.12), disability 0.5 percent, other tax 1
# 0.1 percent, local tax 1 percent.
expect "$h/01-employee.txt" "GW: 1600.00" "FI: 106.15" "FC: 99.20" "ME: 23.20" "SI: 52.12" \
  "SD: 8.00" "OT1: 1.60" "LI: 16.00" "NP: 1293.73" \
  "CT: ONE THOUSAND TWO HUNDRED NINETY-THREE AND 73/100"
# 800.00: 20,800.00 a year; federal 10 percent of 6,800.00 (26.15), Minnesota 2.5 percent of
# 18,800.00 (18.08).
expect "$h/02-hours.txt" "GW: 800.00" "FI: 26.15" "FC: 49.60" "ME: 11.60" "SI: 18.08" \
  "SD: 4.00" "OT1: .80" "LI: 8.00" "NP: 681.77" "CT: SIX HUNDRED EIGHTY-ONE AND 77/100"

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company" "$tables"
read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^(Vanta|Payroll Check)$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true

printf 'wait\n' >&7
xdotool type --delay 40 "E100"; xdotool key --delay 40 Return
printf 'wait\nsay 1\n' >&7
demo_said 1
window_same 01-employee "$h"
xdotool key --delay 40 Tab Tab Tab Tab Tab Tab Tab BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 40 "4000"; xdotool key --delay 40 Return
printf 'wait\nsay 2\n' >&7
demo_said 2
window_same 02-hours "$h"
end_demo payroll_demo
echo "the real window showed the check's taxes, net pay and amount in words from the sample tables, as headless: pictures in $work"
