#!/usr/bin/env bash
# A filed paycheck shown in a real window: payroll_demo on the SDL back-end under an Xvfb of the
# test's own; the check number 5001 of the company's filed check typed with xdotool into the
# check-number prompt shows the check's wages, tax, net pay and accounts from its journal entry.
# The step is first made headless, a picture and the screen's text; under Xvfb the X window is
# grabbed (xwd) and must come to show that picture, and its text read back must be the same.
#   load_window_test.sh PAYROLL_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
click NO 1
wait
type 5001\\r
wait
shot $h/01-loaded.png
text $h/01-loaded.txt
STEPS
run_headless "$h/company"
for want in "@: Select:" "NO: 5001" "DT: 12/18/2026" "# 1: Dana Fields" "UN 1: 80.00" \
  "RT 1: 20.00" "GP 1: 1600.00" "GA 1: 6010" "FI: 106.15" "NP: 1493.85" "NA: 1010" \
  "GW: 1600.00" "CT: ONE THOUSAND FOUR HUNDRED NINETY-THREE AND 85/100"; do
  grep -qxF "$want" "$h/01-loaded.txt" ||
    { echo "headless, the check does not show \"$want\":"; cat "$h/01-loaded.txt"; exit 1; }
done

r="$work/real" company="$work/real/company"
dir=$r
open_window '^(Vanta|Payroll Check)$'

printf 'wait\nwhere NO 1\n' >&7
read -r -t 30 answer <&8 || { echo "the demo did not say where the check number is"; exit 1; }
set -- $answer
[ "$1" = at ] || { echo "where: $answer"; exit 1; }
xdotool mousemove --window "$win" "$2" "$3" click 1
tell wait
xdotool type --delay 40 "5001"; xdotool key --delay 40 Return
tell wait
window_same 01-loaded "$h"
end_demo payroll_demo
echo "the real window showed the filed check typed by its number, as headless: pictures in $work"
