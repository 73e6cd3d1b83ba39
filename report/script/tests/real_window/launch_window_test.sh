#!/usr/bin/env bash
# The launch screen of a compiled report in a real window: script_launch_demo on the SDL back-end
# under an Xvfb of the test's own, typed into with xdotool as a user types. "run bydate" in the
# Task box opens the report's launch screen with its title, its computed start date and its
# given end date; a start and an end date typed and F10 print only the invoices of those dates
# to a PDF (the station's forms go to the PDF printer), read back with pdftotext, and the screen
# comes back holding the typed dates (the computed default is not loaded again); Esc leaves,
# and a box shows the status the run left, never the report. Enter on the last prompt prints
# another PDF. Run again, Esc at once prints nothing. Shift-Tab on the first prompt stays there;
# a routine that faults when its prompt is left ends the screen and the run with the fault in a
# box, printing nothing.
# The same steps are first made headless, a picture and the screen's text after each; under Xvfb
# the X window must come to show each picture, its text read back the same.
#   launch_window_test.sh SCRIPT_LAUNCH_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool xwd
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
wait
code 327
wait
type run bydate\r
follow
shot $h/01-launch.png
ltext $h/01-launch.txt
ltype 030126\t033126
lkey f10
lwait
shot $h/02-ran.png
ltext $h/02-ran.txt
lkey esc
boxed Done
shot $h/03-printed.png
text $h/03-printed.txt
key enter
wait
shot $h/04-back.png
text $h/04-back.txt
code 327
wait
type run bydate\r
follow
ltype 020126\t020126\r
lwait
shot $h/05-enter.png
ltext $h/05-enter.txt
lkey esc
boxed Done
text $h/06-printed.txt
key enter
wait
code 327
wait
type run bydate\r
follow
lkey back
lwait
ltype 05
lwait
ltext $h/07-stay.txt
lkey esc
wait
shot $h/07-nothing.png
text $h/07-nothing.txt
code 327
wait
type run badleave\r
follow
ltype 030126\t
boxed Report BADLEAVE
shot $h/09-fault.png
text $h/09-fault.txt
key enter
wait
code 327
wait
type run byend\r
follow
ltype 030126\t033126
lkey f10
lwait
ltype \t\t010126\t013126\r
lwait
lkey esc
boxed Done
key enter
wait
STEPS
timeout 120 "$demo" --headless "$h/company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
[ "$(grep -cx boxed "$h/said")" = 4 ] || { echo "headless, not every box came up:"; cat "$h/said"; exit 1; }

# pdf N: the path of the N-th PDF printed into DIR's company.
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

# The screen as the program built it: its title, the computed start date, the given end date.
expect_lines() {
  local file=$1
  shift
  local l
  for l in "$@"; do
    grep -qxF "$l" "$file" || { echo "no \"$l\" in $file:"; cat "$file"; exit 1; }
  done
}
expect_lines "$h/01-launch.txt" "TITLE: Invoices by date" "01 caption: Start date" "01: 01/01/26" \
  "02 caption: End date" "02: 12/31/26"
# After F10 the screen holds the typed dates, not the start date computed again.
expect_lines "$h/02-ran.txt" "01: 03/01/26" "02: 03/31/26"
# The box after the run holds the status it ended with, not what it printed.
grep -q "outside: Done" "$h/03-printed.txt" || { echo "no status in the box"; cat "$h/03-printed.txt"; exit 1; }
! grep -q "Invoice" "$h/03-printed.txt" || { echo "the box shows the report"; cat "$h/03-printed.txt"; exit 1; }
! grep -q "outside:" "$h/04-back.txt" || { echo "the box stayed up"; exit 1; }
# Enter on the last prompt runs it too.
expect_lines "$h/05-enter.txt" "01: 02/01/26" "02: 02/01/26"
grep -q "outside: Done" "$h/06-printed.txt" || { echo "no status in the box"; cat "$h/06-printed.txt"; exit 1; }
! grep -q "Invoice" "$h/06-printed.txt" || { echo "the box shows the report"; cat "$h/06-printed.txt"; exit 1; }
# Esc at once: no box.
! grep -q "outside:" "$h/07-nothing.txt" || { echo "Esc showed a box:"; cat "$h/07-nothing.txt"; exit 1; }

# Shift-Tab on the first prompt stays there: what is typed next goes into it.
expect_lines "$h/07-stay.txt" "01: 05/" "02: 12/31/26"
# A fault in the routine of the prompt left ends the screen and the run, named in its box.
grep -qF "outside: Report BADLEAVE, line 61: the subscript 3 of 'hd_str' is beyond its 2 elements" \
  "$h/09-fault.txt" || { echo "the fault is not named:"; cat "$h/09-fault.txt"; exit 1; }
! grep -q "Invoice" "$h/09-fault.txt" || { echo "the faulty report printed"; exit 1; }
# What was printed: a PDF for each run, with only the invoices of its dates: the invoice of
# March after F10, the two of 1 February after Enter; Esc and the fault printed none.
expect_printed "$h" 1 "Invoice 1001 ACME"
expect_printed "$h" 2 "Invoice 1002 BOLT Invoice 1003 BOLT"
# A report that runs into no formfeed of its own is one report of its runs, printed once the
# program ends after its screen.
expect_printed "$h" 3 "Invoice 1001 ACME Invoice 1004 ACME"
expect_pdfs "$h" 3

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company"
demo_window

# step N COMMAND...: the demo runs the commands, then says N.
step() {
  local n=$1
  shift
  printf '%s\n' "$@" "say $n" >&7
  demo_said "$n"
}
# launch_same SHOT: the X window comes to show the headless picture of the launch screen, and
# the launch screen's text read back off it is the headless one.
launch_same() {
  window_shows "$h/$1.png" "$1" 50
  step "$1" "ltext $dir/$1.txt"
  diff -u "$h/$1.txt" "$dir/$1.txt" || { echo "step $1: the window's text differs"; exit 1; }
}
# run_bydate N: the Task box opened and "run bydate" typed; the launch screen followed.
run_bydate() {
  xdotool key --delay 40 shift+F1
  step "$1-box" wait
  xdotool type --delay 40 'run bydate'
  xdotool key --delay 40 Return
  step "$1-follow" follow
}

step 0 wait
run_bydate 1
launch_same 01-launch
xdotool type --delay 40 '030126'
xdotool key --delay 40 Tab
xdotool type --delay 40 '033126'
xdotool key --delay 40 F10
step 2 lwait
launch_same 02-ran
expect_printed "$dir" 1 "Invoice 1001 ACME"
xdotool key --delay 40 Escape
step 3 'boxed Done'
window_same 03-printed "$h"
xdotool key --delay 40 Return
step 4 wait
window_same 04-back "$h"
run_bydate 5
xdotool type --delay 40 '020126'
xdotool key --delay 40 Tab
xdotool type --delay 40 '020126'
xdotool key --delay 40 Return
step 5 lwait
launch_same 05-enter
expect_printed "$dir" 2 "Invoice 1002 BOLT Invoice 1003 BOLT"
xdotool key --delay 40 Escape
step 6 'boxed Done'
step 6-text "text $dir/06-printed.txt"
diff -u "$h/06-printed.txt" "$dir/06-printed.txt" || { echo "step 6: the box differs"; exit 1; }
xdotool key --delay 40 Return
step 7 wait
run_bydate 8
xdotool key --delay 40 shift+Tab
step 8-back lwait
xdotool type --delay 40 '05'
step 8 lwait
step 8-text "ltext $dir/07-stay.txt"
diff -u "$h/07-stay.txt" "$dir/07-stay.txt" || { echo "step 8: the window's text differs"; exit 1; }
xdotool key --delay 40 Escape
step 8-esc wait
window_same 07-nothing "$h"
expect_pdfs "$dir" 2
xdotool key --delay 40 shift+F1
step 9-box wait
xdotool type --delay 40 'run badleave'
xdotool key --delay 40 Return
step 9-follow follow
xdotool type --delay 40 '030126'
xdotool key --delay 40 Tab
step 10 'boxed Report BADLEAVE'
window_same 09-fault "$h"
xdotool key --delay 40 Return
step 11 wait
expect_pdfs "$dir" 2
end_demo script_launch_demo
echo "the real window ran the launch screen as headless: $work"
