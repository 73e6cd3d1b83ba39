#!/usr/bin/env bash
# Compiled reports run from the Task box in a real window: script_task_demo on the SDL back-end
# under an Xvfb of the test's own, typed into with xdotool as a user types. Shift-F1 opens the
# Task box over the main menu; "run monthly" runs the compiled fixture report, whose total is
# printed to a PDF (the station's forms go to the PDF printer), read back with pdftotext, and no
# box comes up; "run overrun" stops on its line past the array's end, named in its box, printing
# nothing; "run nothing" names no program and cannot run; "run visits" prints the visits
# selected and its box shows only the status it left; "run novisit" selects none and prints
# nothing. The steps are first made headless (the boxes drawn there too), a picture and the
# screen's text after each; under Xvfb the X window is grabbed (xwd) after each step and must
# come to show that picture, its text read back the same.
#   task_window_test.sh SCRIPT_TASK_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
wait
shot $h/01-menu.png
text $h/01-menu.txt
code 327
wait
shot $h/02-box.png
text $h/02-box.txt
type run monthly\r
wait
shot $h/03-total.png
text $h/03-total.txt
code 327
wait
type run overrun\r
boxed Report OVERRUN, line 11
shot $h/05-fault.png
text $h/05-fault.txt
key enter
wait
code 327
wait
type run nothing\r
boxed Can't run nothing
shot $h/06-unknown.png
text $h/06-unknown.txt
key enter
wait
code 327
wait
type run visits\r
boxed Done
shot $h/07-done.png
text $h/07-done.txt
key enter
wait
code 327
wait
type run novisit\r
boxed Nothing to print
shot $h/08-nothing.png
text $h/08-nothing.txt
key enter
wait
STEPS
run_headless "$h/company"
[ "$(grep -cx boxed "$h/said")" = 4 ] || { echo "headless, not every box came up:"; cat "$h/said"; exit 1; }

# pdf DIR N: the path of the N-th PDF printed into DIR's company.
pdf() { printf '%s/company/printed/vanta_pdf_%05d.pdf' "$1" "$2"; }
# expect_printed DIR N TEXT: the N-th PDF there (waited for while it is written) holds TEXT and
# nothing else: its lines as pdftotext reads them, runs of blanks made one, joined by blanks.
expect_printed() {
  local f text="" i
  f=$(pdf "$1" "$2")
  for i in $(seq 1 50); do
    [ -s "$f" ] && text=$(pdftotext -layout "$f" - 2>/dev/null | tr -d '\f' | tr -s ' ' |
      sed 's/^ //; s/ $//' | grep . | paste -sd ' ') && [ -n "$text" ] && break
    sleep 0.2
  done
  [ -s "$f" ] || { echo "no PDF $f was printed:"; ls -l "$1/company/printed"; exit 1; }
  [ "$text" = "$3" ] || { echo "$f holds \"$text\", not \"$3\""; exit 1; }
}
# expect_pdfs DIR N: N PDFs were printed there, no more.
expect_pdfs() {
  local n
  n=$(find "$1/company/printed" -name '*.pdf' | wc -l)
  [ "$n" = "$2" ] || { echo "$n PDFs printed into $1, not $2:"; ls -l "$1/company/printed"; exit 1; }
}

# The total went to the PDF; no box came up for a run that left no status.
! grep -q "^outside: " "$h/03-total.txt" || { echo "a box is up after the run:"; cat "$h/03-total.txt"; exit 1; }
grep -q "Report OVERRUN, line 11: the subscript 11 of 'hd_str' is beyond its 10 elements" \
  "$h/05-fault.txt" || { echo "the fault is not named:"; cat "$h/05-fault.txt"; exit 1; }
! grep -q "not reached" "$h/05-fault.txt" || { echo "the faulty report ran on"; exit 1; }
# The box holds the status the program ended with, never what it printed.
grep -q "outside: Done" "$h/07-done.txt" || { echo "no status in the box:"; cat "$h/07-done.txt"; exit 1; }
! grep -q "Visit" "$h/07-done.txt" || { echo "the box shows the report:"; cat "$h/07-done.txt"; exit 1; }
grep -q "outside: Nothing to print" "$h/08-nothing.txt" ||
  { echo "no status in the box:"; cat "$h/08-nothing.txt"; exit 1; }
# Printed: the total, then the selected visits in index order; the fault and the empty
# selection printed nothing.
expect_printed "$h" 1 "Monthly total: 10"
expect_printed "$h" 2 "Visit ACME Visit BOLT Visit CART"
expect_pdfs "$h" 2

r="$work/real" company="$work/real/company"
dir=$r
open_window

# step N COMMAND...: the demo runs the commands, then says N.
step() {
  local n=$1
  shift
  printf '%s\n' "$@" "say $n" >&7
  demo_said "$n"
}

step 1 wait
window_same 01-menu "$h"
xdotool key --delay 40 shift+F1
step 2 wait
window_same 02-box "$h"
xdotool type --delay 40 'run monthly'
xdotool key --delay 40 Return
step 3 wait
window_same 03-total "$h"
expect_printed "$r" 1 "Monthly total: 10"
xdotool key --delay 40 shift+F1
step 5 wait
xdotool type --delay 40 'run overrun'
xdotool key --delay 40 Return
step 6 'boxed Report OVERRUN, line 11'
window_same 05-fault "$h"
xdotool key --delay 40 Return
step 7 wait
xdotool key --delay 40 shift+F1
step 8 wait
xdotool type --delay 40 'run nothing'
xdotool key --delay 40 Return
step 9 "boxed Can't run nothing"
window_same 06-unknown "$h"
xdotool key --delay 40 Return
step 10 wait
xdotool key --delay 40 shift+F1
step 11 wait
xdotool type --delay 40 'run visits'
xdotool key --delay 40 Return
step 12 'boxed Done'
window_same 07-done "$h"
expect_printed "$r" 2 "Visit ACME Visit BOLT Visit CART"
xdotool key --delay 40 Return
step 13 wait
xdotool key --delay 40 shift+F1
step 14 wait
xdotool type --delay 40 'run novisit'
xdotool key --delay 40 Return
step 15 'boxed Nothing to print'
window_same 08-nothing "$h"
xdotool key --delay 40 Return
step 16 wait
expect_pdfs "$r" 2
end_demo script_task_demo
echo "the real window ran the compiled reports typed into the Task box as headless: $work"
