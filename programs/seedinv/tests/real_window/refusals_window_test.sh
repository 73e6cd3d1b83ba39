#!/usr/bin/env bash
# The checks before filing in a real window: seedinv_start_demo on the SDL back-end under an Xvfb
# of the test's own, typed into with xdotool as a user would. On "OBZ_SI" the user types a line of
# CORN, a seed item, without its lot and no customer, and F10 files: "Name error" comes up in a
# box and, once Enter takes it down, the cursor is on the customer. ACME typed, F10 again: "Lot
# number required." and the cursor on the line's item. The item typed again with its lot,
# "CORN.L1", F10 files the invoice as S-1001 and the screen goes on to S-1002. The steps are
# first made headless, a picture and the screen's text after each, and the prompt with the cursor
# said; under Xvfb the X window is grabbed (xwd) after each step and must come to show that
# picture, its text read back must be the same and the cursor on the same prompt. The new invoice
# after the filing shows the time of day.
#   refusals_window_test.sh SEEDINV_START_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"
header_tabs='\t\t\t\t\t\t\t\t\t\t\t'  # Invoice no. through Salesman

step() { printf 'shot %s/%s.png\ntext %s/%s.txt\n' "$h" "$1" "$h" "$1"; }
{
  step 01-open
  printf 'type %s\nwait\n' "$header_tabs"; step 02-first-line
  printf 'type CORN\\t\\t20\\tU\\t\\t\nwait\n'; step 03-no-lot
  printf 'fkey 320\nboxed Name error\n'; step 04-name-error
  printf 'key enter\nwait\ncursor\n'; step 05-on-customer
  printf 'type ACME\\t\nwait\n'; step 06-customer
  printf 'fkey 320\nboxed Lot number required.\n'; step 07-lot-required
  printf 'key enter\nwait\ncursor\n'; step 08-on-item
  printf 'type CORN.L1\\t\nwait\n'; step 09-lot
  printf 'fkey 320\nwait\nfiled\n'; step 10-filed
} >"$h/commands"
timeout 120 "$demo" --headless "$h/company" OBZ_SI --refusals <"$h/commands" >"$h/said" \
  2>"$h/demo.log" || { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
expect() {  # expect FILE LINE...: each line shown in the step's text
  local file=$1
  shift
  for line in "$@"; do
    grep -qx -- "$line" "$file" || { echo "$file does not show \"$line\":"; cat "$file"; exit 1; }
  done
}
expect "$h/04-name-error.txt" "outside: Name error"
expect "$h/07-lot-required.txt" "outside: Lot number required." \
  "outside: (Non-seed items without lots" "outside: require a variety status of NSD.)"
expect "$h/09-lot.txt" "SI: S-1001" "NA: ACME" "IN 1: CORN.L1"
expect "$h/10-filed.txt" "SI: S-1002" "IN 1:"
[ "$(grep -E '^(cursor|filed) ' "$h/said")" = "$(printf 'cursor NA 1\ncursor IN 1\nfiled S-1001')" ] ||
  { echo "the cursor or the filed number is not as expected:"; cat "$h/said"; exit 1; }

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company" OBZ_SI --refusals
read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sales Invoice$' | head -1)
[ -n "$win" ] || { echo "no window captioned Sales Invoice"; exit 1; }
xdotool windowfocus --sync "$win" || true

settled() {  # settled N: the screen waits for a key again
  printf 'wait\nsay %s\n' "$1" >&7
  demo_said "$1"
}
cursor_on() {  # cursor_on LABEL LINE: the prompt with the cursor
  printf 'cursor\n' >&7
  local said
  read -r -t 30 said <&8 || { echo "the cursor was not said"; exit 1; }
  [ "$said" = "cursor $1 $2" ] || { echo "the window's $said, not on $1 $2"; exit 1; }
}
boxed() {
  printf 'boxed %s\n' "$1" >&7
  demo_said boxed
}

settled 1
window_same 01-open "$h"
for _ in $(seq 11); do xdotool key --delay 40 Tab; done
settled 2
window_same 02-first-line "$h"
xdotool type --delay 40 "CORN"; xdotool key --delay 40 Tab Tab
xdotool type --delay 40 "20"; xdotool key --delay 40 Tab
xdotool type --delay 40 "U"; xdotool key --delay 40 Tab Tab
settled 3
window_same 03-no-lot "$h"
xdotool key --delay 40 F10
boxed "Name error"
window_same 04-name-error "$h"
xdotool key --delay 40 Return
settled 5
cursor_on NA 1
window_same 05-on-customer "$h"
xdotool type --delay 40 "ACME"; xdotool key --delay 40 Tab
settled 6
window_same 06-customer "$h"
xdotool key --delay 40 F10
boxed "Lot number required."
window_same 07-lot-required "$h"
xdotool key --delay 40 Return
settled 8
cursor_on IN 1
window_same 08-on-item "$h"
xdotool type --delay 40 "CORN.L1"; xdotool key --delay 40 Tab
settled 9
window_same 09-lot "$h"
xdotool key --delay 40 F10
settled 10
printf 'filed\n' >&7
read -r -t 30 said <&8 || { echo "the filed number was not said"; exit 1; }
[ "$said" = "filed S-1001" ] || { echo "the window's $said, not S-1001"; exit 1; }
window_same 10-filed "$h"
end_demo seedinv_start_demo
echo "the real window showed the refusals, their cursor and the filing as headless: pictures in $work"
