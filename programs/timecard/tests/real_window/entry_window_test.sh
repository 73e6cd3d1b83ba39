#!/usr/bin/env bash
# A ticket line typed in a real window, and the list of the tickets: timecard_entry_demo on the
# SDL back-end under an Xvfb of the test's own, typed into with xdotool as a user types: the
# employee E100, the pay period, then on the first line a date, the labor category LAB1 and the
# times 0800 to 1600, which give the line its hours, rate and class and the ticket its totals;
# then Shift+F4 lists the filed tickets and Enter takes the first. The steps are first made
# headless, a picture and the screen's text after each; the X window must come to show the same
# pictures, and its text read back must be the same.
#   entry_window_test.sh DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/ticket_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless" r="$work/real"

# The employee, the pay period and the first line; the line's cells are clicked, as a user goes
# to them.
line=("type E100" "type 12212026" "type 12272026" "click DT 1" "type 122226" "click CA 1"
  "type LAB1" "click TF 1" "type 0800" "click TT 1" "type 1600")
{
  step_commands "${line[@]}"
  cat <<STEPS
clock
wait
shot $h/01-line.png
text $h/01-line.txt
answer 1
group
wait
clock
wait
shot $h/02-list.png
text $h/02-list.txt
STEPS
} >"$h/commands"
run_headless "$h/company"

shows "$h/01-line.txt" "NM: E100" "DT 1: 12/22/26" "CA 1: LAB1" "WC 1: CARP" "TF 1: 0800a" \
  "TT 1: 0400p" "UN 1: 8.00" "RT 1: 20.00" "TH: 8.00" "TW: 160.00" "@: Add:"
shows "$h/02-list.txt" "NM: E200" "UN 1: 6.00" "RT 1: 18.00" "DS 1: Roofing" "TH: 6.00" \
  "@: Select:"

company="$r/company"
open_window

step_typed "${line[@]}"
settle
window_same 01-line "$h"

# Shift+F4: the list comes up over the screen; Enter takes its first row.
pick_first shift+F4 "the tickets"
settle
window_same 02-list "$h"

end_demo timecard_entry_demo
echo "the real window filled the ticket line and listed the tickets as headless: $work"
