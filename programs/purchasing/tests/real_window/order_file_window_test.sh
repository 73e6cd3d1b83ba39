#!/usr/bin/env bash
# Filing a purchase order in a real window, and seeing it again: order_demo on the SDL back-end
# under an Xvfb of the test's own. Typed with xdotool as a user types: the vendor ACME, then on
# the first line 4 of the item WIDGET at 1.2500 (5.00); F10 files it as order 5001 and the
# screen shows a blank order numbered 5002; F3 from there shows the order just before that
# number, 5001, as filed (vendor, ship-to, line, total) for looking. Each step is first drawn
# headless; the X window must come to show the same pictures, and its text and the filed order
# read back must be the same.
#   order_file_window_test.sh ORDER_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless" r="$work/real"

# From the date, where the vendor leaves the cursor, to the first line's quantity are 14
# prompts.
tabs=$(for _ in $(seq 14); do printf '\\t'; done)
cat >"$h/commands" <<STEPS
type ACME\\t
wait
type ${tabs}4\\t\\tWIDGET\\r
wait
file
clock
shot $h/01-filed.png
text $h/01-filed.txt
filed 5001 $h/01-filed.order
previous
shot $h/02-shown.png
text $h/02-shown.txt
STEPS
run_headless "$h/company"
for cell in "PO: 5002" "NM:" "IN 1:" "@: Add:"; do
  grep -qxF -- "$cell" "$h/01-filed.txt" ||
    { echo "the screen after filing does not show \"$cell\":"; cat "$h/01-filed.txt"; exit 1; }
done
printf 'ACME\nWIDGET 4 12500\n' | diff -u - "$h/01-filed.order" ||
  { echo "the filed order is not 4 widgets of ACME at 1.2500"; exit 1; }
for cell in "PO: 5001" "NM: ACME" "ST: DOCK" "@: Select:" "IN 1: WIDGET" "DS 1: Blue widget" \
  "UC 1: 1.2500" "XC 1: 5.00" "GT: 5.00"; do
  grep -qxF -- "$cell" "$h/02-shown.txt" ||
    { echo "the order shown again does not show \"$cell\":"; cat "$h/02-shown.txt"; exit 1; }
done

dir="$r" company="$r/company"
open_window '^(Vanta|Purchase Order)$'
tell wait

xdotool type --window "$win" --delay 40 "ACME"
xdotool key --window "$win" Tab
tell wait
keys=()
for _ in $(seq 14); do keys+=(Tab); done
xdotool key --window "$win" --delay 40 "${keys[@]}"
xdotool type --window "$win" --delay 40 "4"
xdotool key --window "$win" --delay 40 Tab Tab
xdotool type --window "$win" --delay 40 "WIDGET"
xdotool key --window "$win" Return
tell wait

xdotool key --window "$win" F10
tell wait clock
window_same 01-filed "$h"
tell "filed 5001 $dir/01-filed.order"
diff -u "$h/01-filed.order" "$dir/01-filed.order" ||
  { echo "the order filed in the window differs from headless"; exit 1; }

xdotool key --window "$win" F3
tell wait
window_same 02-shown "$h"
end_demo order_demo
echo "the real window filed the order and showed it again as headless: pictures in $work"
