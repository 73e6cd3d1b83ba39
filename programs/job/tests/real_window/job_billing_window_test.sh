#!/usr/bin/env bash
# Billing a job in a real window: job_demo files a job for the customer with a time ticket of two
# lines to bill (150.00 and 90.00) and runs on the SDL back-end under an Xvfb of the test's own:
# the job number, Ctrl+PgDn to the billing page (page 4), a click with the mouse on each line's
# bill box, F9, and Enter to the question of the billing amount (its box shows the selected total); the sales invoice opens on the new
# invoice with its two lines and its total. The steps are first made headless, a picture and the
# screen's text after each; under Xvfb the X window must come to show each picture and its text
# read back must be the same.
#   job_billing_window_test.sh JOB_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

# Both screens show the time of day to the minute: the demo sets each one's clock to 09:00.
source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
bill B1
type B1\\t
wait
pgdn
wait
pgdn
wait
pgdn
wait
shot $h/01-page4.png
text $h/01-page4.txt
click BBL 1
wait
click BBL 2
wait
shot $h/02-ticked.png
text $h/02-ticked.txt
f9
boxed
shot $h/03-question.png
text $h/03-question.txt
key enter
follow
shot $h/04-invoice.png
sitext $h/04-invoice.txt
STEPS
run_headless "$h/company"

shows "$h/01-page4.txt" "NU: B1" "BDT 1: Labr" "BDT 2: Labr" "BDS 1: Framing" "BHR 1: 1.5000" \
  "BCS 1: 100.00" "BBA 1: 150.00" "BHR 2: 1.0000" "BCS 2: 60.00" "BBA 2: 90.00"
# The invoice: the job's line, the two labor lines and their total.
shows "$h/04-invoice.txt" "SI: 1" "NM: ACME" "DS 1: Job Number: B1, Porch" "DS 2: Framing" \
  "QS 2: 1.5" "UP 2: 100.00" "AM 2: 150.00" "DS 3: Framing" "QS 3: 1" "UP 3: 90.00" \
  "AM 3: 90.00" "TT: 240.00"
cmp -s "$h/01-page4.png" "$h/02-ticked.png" && { echo "the clicks ticked nothing"; exit 1; }
grep -q "Selected for this billing: \$240.00" "$h/03-question.txt" ||
  { echo "the question does not give the selected total:"; cat "$h/03-question.txt"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window '^(Vanta|Job.*)$'

printf 'bill B1\n' >&7
demo_said "bill B1"
xdotool type --delay 40 "B1"; xdotool key --delay 40 Tab
for step in 1 2 3; do
  printf 'wait\n' >&7
  xdotool key --delay 40 ctrl+Next
done
printf 'wait\nsay 1\n' >&7
demo_said 1
window_same 01-page4 "$h"

click() {  # LABEL LINE: a left click on the middle of the prompt's line
  local at
  printf 'where %s %s\n' "$1" "$2" >&7
  while read -r -t 30 at <&8; do [[ $at == at\ * ]] && break; done
  set -- $at
  xdotool mousemove --window "$win" "$2" "$3" click 1
  printf 'wait\n' >&7
}
# A second click within the double-click time would be a double click: the user pauses.
click BBL 1
sleep 1
click BBL 2
printf 'say 2\n' >&7
demo_said 2
window_same 02-ticked "$h"

xdotool key --delay 40 F9
printf 'boxed\n' >&7
demo_said boxed
window_same 03-question "$h"
xdotool key --delay 40 Return
printf 'follow\nsay 4\n' >&7
demo_said 4
window_shows "$h/04-invoice.png" 04-invoice 50
printf 'sitext %s\nsay 4t\n' "$dir/04-invoice.txt" >&7
demo_said 4t
diff -u "$h/04-invoice.txt" "$dir/04-invoice.txt" ||
  { echo "the invoice's text differs"; exit 1; }
end_demo job_demo
echo "the real window billed the ticked lines into a sales invoice as headless: pictures in $work"
