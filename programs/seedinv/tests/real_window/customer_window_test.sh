#!/usr/bin/env bash
# The customer prompt of the seed invoice in a real window: seedinv_start_demo on the SDL
# back-end under an Xvfb of the test's own, typed into with xdotool as a user would. On
# "OBZ_SI" the user tabs from the invoice number to the customer and types GONE, an inactive
# customer: "Customer is inactive" comes up in a box and, once Enter takes it down, the cursor
# is still on the emptied customer prompt. Then ACME is typed and taken with its terms. The steps are
# first made headless, a picture and the screen's text after each; under Xvfb the X window is
# grabbed (xwd) after each step and must come to show that picture, and its text read back
# must be the same.
#   customer_window_test.sh SEEDINV_START_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
shot $h/01-open.png
text $h/01-open.txt
type \\t\\t
wait
shot $h/02-customer.png
text $h/02-customer.txt
type GONE\\t
boxed
shot $h/03-inactive.png
text $h/03-inactive.txt
key enter
wait
shot $h/04-refused.png
text $h/04-refused.txt
type ACME\\t
wait
shot $h/05-taken.png
text $h/05-taken.txt
STEPS
timeout 120 "$demo" --headless "$h/company" OBZ_SI --customers <"$h/commands" >"$h/said" \
  2>"$h/demo.log" || { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
grep -qx "outside: Customer is inactive" "$h/03-inactive.txt" ||
  { echo "no inactive-customer message in the box:"; cat "$h/03-inactive.txt"; exit 1; }
! grep -q "^NA: ." "$h/04-refused.txt" || { echo "the refused customer stayed:"; cat "$h/04-refused.txt"; exit 1; }
for line in "NA: ACME" "TE: NET30"; do
  grep -qx "$line" "$h/05-taken.txt" ||
    { echo "the customer's prompts do not show \"$line\":"; cat "$h/05-taken.txt"; exit 1; }
done

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company" OBZ_SI --customers
read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sales Invoice$' | head -1)
[ -n "$win" ] || { echo "no window captioned Sales Invoice"; exit 1; }
xdotool windowfocus --sync "$win" || true

printf 'wait\nsay 1\n' >&7
demo_said 1
window_same 01-open "$h"
xdotool key --delay 40 Tab Tab
printf 'wait\nsay 2\n' >&7
demo_said 2
window_same 02-customer "$h"
xdotool type --delay 40 "GONE"; xdotool key --delay 40 Tab
printf 'boxed\n' >&7
demo_said boxed
window_same 03-inactive "$h"
xdotool key --delay 40 Return
printf 'wait\nsay 4\n' >&7
demo_said 4
window_same 04-refused "$h"
xdotool type --delay 40 "ACME"; xdotool key --delay 40 Tab
printf 'wait\nsay 5\n' >&7
demo_said 5
window_same 05-taken "$h"
end_demo seedinv_start_demo
echo "the real window showed the customer prompt and its message as headless: pictures in $work"
