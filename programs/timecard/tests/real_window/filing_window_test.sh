#!/usr/bin/env bash
# A ticket with a job line filed in a real window: timecard_filing_demo on the SDL back-end under
# an Xvfb of the test's own, typed into with xdotool as a user types: the employee E100, the pay
# period, a line of 8 hours on 12/22/26 to the account 6000 and the job KITCHEN
# ("6000+KITCHEN"), then F10. The steps are first made headless, a picture and the screen's
# text after each; the X window must come to show the same pictures, its text read back must be
# the same, and the journal record, its entry and the job's list of tickets must read back as
# the filing leaves them.
#   filing_window_test.sh DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/ticket_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless" r="$work/real"

# The employee, the pay period and the line; the line's cells are clicked, as a user goes to
# them.
line=("type E100" "type 12212026" "type 12272026" "click DT 1" "type 122226" "click UN 1"
  "type 8.00" "click GL 1" "type 6000+KITCHEN")
{
  step_commands "${line[@]}"
  cat <<STEPS
clock
wait
shot $h/01-line.png
text $h/01-line.txt
file
wait
clock
wait
shot $h/02-filed.png
text $h/02-filed.txt
posted
STEPS
} >"$h/commands"
run_headless "$h/company"

# 8 hours at 20.00 cost 200.00 with the burden: 160.00 of labor, 40.00 of overhead.
posting=("ticket journal yes" "journal 1001" "description From timeticket dated:12/22/26"
  "entry 20000 1400 -16000 6000 -4000 5900" "job tickets 1")
shows "$h/01-line.txt" "NM: E100" "DT 1: 12/22/26" "UN 1: 8.00" "RT 1: 20.00" "TW: 160.00" \
  "@: Add:"
shows "$h/02-filed.txt" "NM:" "@: Add:"
shows "$h/said" "${posting[@]}"

company="$r/company"
open_window

step_typed "${line[@]}"
settle
window_same 01-line "$h"

xdotool key --delay 40 F10
tell wait
settle
window_same 02-filed "$h"

# What the filing left, read back from the records.
tell posted
shows "$r/said-$step" "${posting[@]}"

end_demo timecard_filing_demo
echo "the real window filed the ticket and posted its labor to the job as headless: $work"
