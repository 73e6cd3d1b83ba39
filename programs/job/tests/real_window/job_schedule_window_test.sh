#!/usr/bin/env bash
# A schedule line's employees in a real window: job_demo files a job with one schedule line
# and the employee ANN (Ann Baker) and runs on the SDL back-end under an Xvfb of the test's own,
# typed into with xdotool: the job number, Ctrl+PgDn to the schedule (page 2), a click on the
# line's employees to put the cursor there and a second to open the "JOBEMP" pop-up, ANN typed
# on its first line (its name shows beside it), Esc back to the job, whose line shows
# "ANN, Ann Baker" (its text read back), and F11 files the job and shows it again with the
# line. The steps are first made headless, a picture and the screen's text after each; under
# Xvfb the X window must come to show each picture and its text read back must be the same.
#   job_schedule_window_test.sh JOB_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

# The job screen shows the time of day to the minute: the demo's clock command sets it to 09:00
# again once the pop-up has gone.
source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
staff W1
type W1\\t
wait
pgdn
wait
shot $h/01-schedule.png
text $h/01-schedule.txt
click SEM 1
wait
click SEM 1
popup
shot $h/02-popup.png
sitext $h/02-popup.txt
ptype ANN\\t
pwait
shot $h/03-typed.png
sitext $h/03-typed.txt
pesc
gone
clock
text $h/04-line.txt
f11
wait
clock
shot $h/05-filed.png
text $h/05-filed.txt
staffed W1
STEPS
run_headless "$h/company"

shows "$h/01-schedule.txt" "NU: W1" "SDT 1: 12/30/2026" "SDS 1: Footings" "SEM 1:"
shows "$h/02-popup.txt" "!W: Employees on this schedule line" "EM 1:" "EMN 1:"
shows "$h/03-typed.txt" "EM 1: ANN" "EMN 1: Ann Baker"
shows "$h/04-line.txt" "SEM 1: ANN, Ann Baker" "@: Change:"
shows "$h/05-filed.txt" "NU: W1" "SEM 1: ANN, Ann Baker"
grep -qxF "staffed W1|ANN" "$h/said" || { echo "the job was not filed with ANN:"; cat "$h/said"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window '^(Vanta|Job.*)$'

printf 'staff W1\n' >&7
demo_said "staff W1"
xdotool type --delay 40 "W1"; xdotool key --delay 40 Tab
printf 'wait\n' >&7
xdotool key --delay 40 ctrl+Next
tell wait
window_same 01-schedule "$h"

click() {  # LABEL LINE: a left click on the middle of the prompt's line
  local at
  printf 'where %s %s\n' "$1" "$2" >&7
  while read -r -t 30 at <&8; do [[ $at == at\ * ]] && break; done
  set -- $at
  xdotool mousemove --window "$win" "$2" "$3" click 1
}
# The first click puts the cursor on the line; the user pauses (a second click within the
# double-click time would be a double click) and clicks again to open the pop-up.
click SEM 1
printf 'wait\n' >&7
sleep 1
click SEM 1
tell popup
window_shows "$h/02-popup.png" 02-popup 50
tell "sitext $dir/02-popup.txt"
diff -u "$h/02-popup.txt" "$dir/02-popup.txt" || { echo "the pop-up's text differs"; exit 1; }

xdotool type --delay 40 "ANN"; xdotool key --delay 40 Tab
tell pwait
window_shows "$h/03-typed.png" 03-typed 50
tell "sitext $dir/03-typed.txt"
diff -u "$h/03-typed.txt" "$dir/03-typed.txt" || { echo "the pop-up's text differs"; exit 1; }

# Back on the job its text is read back (the line under the cursor is framed as the window
# paints it); F11 shows the filed job again, picture and text.
xdotool key --delay 40 Escape
tell gone clock "text $dir/04-line.txt"
diff -u "$h/04-line.txt" "$dir/04-line.txt" || { echo "the job's text differs"; exit 1; }
xdotool key --delay 40 F11
tell wait clock
window_same 05-filed "$h"
printf 'staffed W1\n' >&7
demo_said "staffed W1|ANN"
end_demo job_demo
echo "the real window opened the employees' pop-up and filed the typed employee as headless: pictures in $work"
