#!/usr/bin/env bash
# A seed invoice line in a real window: seedinv_start_demo on the SDL back-end under an Xvfb of
# the test's own, typed into with xdotool as a user would. On "OBZ_SI" the user tabs through the
# header to the first line and types the item and lot "CORN.L1", 20 shipped in bags ("U") of the
# lot's "50LB BAG": the line shows its break price (25.0000 a bag), its amount (500.00), the tax
# at 7% (35.00) and the total (535.00). The steps are first made headless, a picture and the
# screen's text after each; under Xvfb the X window is grabbed (xwd) after each step and must
# come to show that picture, and its text read back must be the same.
#   lines_window_test.sh SEEDINV_START_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"
header_tabs='\t\t\t\t\t\t\t\t\t\t\t'  # Invoice no. through Salesman

cat >"$h/commands" <<STEPS
shot $h/01-open.png
text $h/01-open.txt
type $header_tabs
wait
shot $h/02-first-line.png
text $h/02-first-line.txt
type CORN.L1\\t\\t20\\tU\\t\\t
wait
shot $h/03-priced.png
text $h/03-priced.txt
STEPS
timeout 120 "$demo" --headless "$h/company" OBZ_SI --lines <"$h/commands" >"$h/said" \
  2>"$h/demo.log" || { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
for line in "IN 1: CORN.L1" "DE 1: Seed corn" "QS 1: 20" "UM 1: U" "PK 1: 50LB BAG" \
  "UP 1: 25.0000" "AM 1: 500.00" "TA 1: Y" "TM: 35.00" "GT: 535.00"; do
  grep -qx "$line" "$h/03-priced.txt" ||
    { echo "the priced line does not show \"$line\":"; cat "$h/03-priced.txt"; exit 1; }
done

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company" OBZ_SI --lines
read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sales Invoice$' | head -1)
[ -n "$win" ] || { echo "no window captioned Sales Invoice"; exit 1; }
xdotool windowfocus --sync "$win" || true

printf 'wait\nsay 1\n' >&7
demo_said 1
window_same 01-open "$h"
for _ in $(seq 11); do xdotool key --delay 40 Tab; done
printf 'wait\nsay 2\n' >&7
demo_said 2
window_same 02-first-line "$h"
xdotool type --delay 40 "CORN.L1"; xdotool key --delay 40 Tab Tab
xdotool type --delay 40 "20"; xdotool key --delay 40 Tab
xdotool type --delay 40 "U"; xdotool key --delay 40 Tab Tab
printf 'wait\nsay 3\n' >&7
demo_said 3
window_same 03-priced "$h"
end_demo seedinv_start_demo
echo "the real window showed the priced seed line as headless: pictures in $work"
