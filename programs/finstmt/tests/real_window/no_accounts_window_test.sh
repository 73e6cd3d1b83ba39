#!/usr/bin/env bash
# A statement whose form selects no account, run from a screen in a real window: findemo on the
# SDL back-end under an Xvfb of the test's own, typed into with xdotool as a user would. Leaving
# the form prompt runs fin_1 on a form whose lines name accounts the company does not have:
# "No G/L Accounts Selected." comes up in a box over the screen; Enter takes it down and the
# screen says the statement has no lines. The steps are first made headless (the box drawn there
# too), a picture and the screen's text after each; under Xvfb the X window is grabbed (xwd)
# after each step and must come to show that picture, and its text read back must be the same.
#   no_accounts_window_test.sh FINDEMO WINDOW_COMPARE WORK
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
type INCOME\\t
boxed
shot $h/02-box.png
text $h/02-box.txt
key enter
wait
shot $h/03-answered.png
text $h/03-answered.txt
STEPS
run_headless "$h/company"
# The box says so, and once it is down the screen shows a statement without lines.
grep -qx "outside: No G/L Accounts Selected." "$h/02-box.txt" ||
  { echo "no message in the box:"; cat "$h/02-box.txt"; exit 1; }
grep -qx "RS: none" "$h/03-answered.txt" ||
  { echo "the screen does not say the statement has no lines:"; cat "$h/03-answered.txt"; exit 1; }
! grep -q "No G/L Accounts" "$h/03-answered.txt" || { echo "the box stayed up"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window

tell wait
window_same 01-open "$h"
xdotool type --delay 40 "INCOME"; xdotool key --delay 40 Tab
printf 'boxed\n' >&7
demo_said boxed
window_same 02-box "$h"
xdotool key --delay 40 Return
tell wait
window_same 03-answered "$h"
end_demo findemo
echo "the real window showed the statement message as headless: pictures in $work"
