#!/usr/bin/env bash
# A job typed and filed in a real window: job_demo on the SDL back-end under an Xvfb of the
# test's own, typed into with xdotool as a user types: the job number, a Tab, the title, Tabs to
# the customer and its ID; F10 files the job, and the number typed again reads the job back onto
# the screen. The steps are first made headless, a picture and the screen's text after each;
# under Xvfb the X window is grabbed (xwd) after each step and must come to show that picture,
# its text read back must be the same, and the job file must hold what was typed.
#   job_window_test.sh JOB_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

# The screen shows the time of day to the minute: the demo's clock command sets it to 09:00 and
# paints it after each reset, and showing a job keeps it.
source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"
tabs='\t\t\t\t\t\t\t'

cat >"$h/commands" <<STEPS
type J7\\tKitchen remodel${tabs}ACME\\t
wait
shot $h/01-typed.png
text $h/01-typed.txt
f10
wait
clock
wait
shot $h/02-filed.png
text $h/02-filed.txt
filed J7
type J7\\t
wait
shot $h/03-read-back.png
text $h/03-read-back.txt
STEPS
run_headless "$h/company"

# The screen text names each cell by its label ("NU: J7").
shows "$h/01-typed.txt" "NU: J7" "TI: Kitchen remodel" "OW: ACME" "OWN: Acme Builders" "@: Add:"
shows "$h/02-filed.txt" "NU: J8" "@: Add:"
grep -qxF "filed J7|Kitchen remodel|ACME" "$h/said" || { echo "not filed:"; cat "$h/said"; exit 1; }
shows "$h/03-read-back.txt" "NU: J7" "TI: Kitchen remodel" "OW: ACME" "OWN: Acme Builders" \
  "@: Select:"

r="$work/real" company="$work/real/company"
dir=$r
open_window '^(Vanta|Job.*)$'

xdotool type --delay 40 "J7"; xdotool key --delay 40 Tab
xdotool type --delay 40 "Kitchen remodel"
for _ in 1 2 3 4 5 6 7; do xdotool key --delay 40 Tab; done
xdotool type --delay 40 "ACME"; xdotool key --delay 40 Tab
tell wait
window_same 01-typed "$h"
xdotool key --delay 40 F10
tell wait clock wait
window_same 02-filed "$h"
printf 'filed J7\n' >&7
demo_said "filed J7|Kitchen remodel|ACME"
xdotool type --delay 40 "J7"; xdotool key --delay 40 Tab
tell wait
window_same 03-read-back "$h"
end_demo job_demo
echo "the real window filed the job typed and read it back as headless: pictures in $work"
