#!/usr/bin/env bash
# Filed seed invoices in a real window: seedinv_start_demo on the SDL back-end under an Xvfb of
# the test's own, with two invoices filed before the next number (S-0999 voided, S-1000). On
# "OBZ_SI" the user presses F3: the invoice before the new number's comes up whole (its line,
# amount, tax and total from its journal entry); then Shift+F4 lists the filed invoices and
# Enter takes the first row, the voided one, which shows its void mark. The steps are first
# made headless, a picture and the screen's text after each; under Xvfb the X window is grabbed
# (xwd) after each step and must come to show that picture, and its text read back must be the
# same.
#   browse_window_test.sh SEEDINV_START_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
need_tools Xvfb xdotool xwd
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
shot $h/01-open.png
text $h/01-open.txt
previous
wait
shot $h/02-previous.png
text $h/02-previous.txt
answer 1
group
wait
shot $h/03-group.png
text $h/03-group.txt
STEPS
timeout 120 "$demo" --headless "$h/company" OBZ_SI --filed <"$h/commands" >"$h/said" \
  2>"$h/demo.log" || { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }

shows "$h/01-open.txt" "SI: S-1001" "@: Add:"
shows "$h/02-previous.txt" "!: Seed Sales Invoice" "SI: S-1000" "@: Select:" "NA: GREENACRES" "IN 1: CORN.L1" \
  "DE 1: Seed corn" "QS 1: 20" "UP 1: 25.0000" "AM 1: 500.00" "TM: 35.00" "GT: 535.00"
shows "$h/03-group.txt" "!: Seed Sales Invoice" "SI: S-0999" "@: Select:" "BV: VOID" "GT: 535.00"

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company" OBZ_SI --filed
read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sales Invoice$' | head -1)
[ -n "$win" ] || { echo "no window captioned Sales Invoice"; exit 1; }
xdotool windowfocus --sync "$win" || true

printf 'wait\nsay 1\n' >&7
demo_said 1
window_same 01-open "$h"
xdotool key --delay 40 F3
printf 'wait\nsay 2\n' >&7
demo_said 2
window_same 02-previous "$h"

# Shift+F4: the list comes up over the screen; Enter takes its first row.
pick_first shift+F4 "the invoices"
printf 'wait\nsay 3\n' >&7
demo_said 3
window_same 03-group "$h"
end_demo seedinv_start_demo
echo "the real window stepped to and listed the filed seed invoices as headless: pictures in $work"
