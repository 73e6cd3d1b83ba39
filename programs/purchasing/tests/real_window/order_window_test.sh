#!/usr/bin/env bash
# The purchase order in a real window: order_demo on the SDL back-end under an Xvfb of the
# test's own. Typed with xdotool as a user types: the vendor ACME, which brings its ship-to name
# and ship via, then Tab to the first line, a quantity of 4 and the item WIDGET: the line shows
# the item's description, its unit cost 1.2500, the extended cost 5.00 and its account, the
# total is 5.00 and the cursor waits on the next line. The same keys are first typed headless
# (a picture, the screen's text and the lines); the X window must come to show that picture,
# and its text and lines read back must be the same.
#   order_window_test.sh ORDER_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

# The demo sets the time of day the screen shows, so that both pictures agree.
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
shot $h/01-line.png
text $h/01-line.txt
lines $h/01-line.lines
where $h/01-line.where
STEPS
run_headless "$h/company"
printf 'WIDGET 4 4 12500 500\n    \n500\n' | diff -u - "$h/01-line.lines" ||
  { echo "the headless line is not 4 widgets at 1.2500"; exit 1; }
echo "QO 2" | diff -u - "$h/01-line.where" || { echo "the cursor is not on the next line"; exit 1; }
for cell in "PO: 5001" "NM: ACME" "ST: DOCK" "SV: FREIGHT" "TR: NET 30" "TA: 2000" \
  "DS 1: Blue widget" "UC 1: 1.2500" "XC 1: 5.00" "AC 1: 1300" "GT: 5.00" \
  "#: Acme Supply, 12 Harbor Rd, Salem OR"; do
  grep -qxF -- "$cell" "$h/01-line.txt" ||
    { echo "the order does not show \"$cell\":"; cat "$h/01-line.txt"; exit 1; }
done

dir="$r" company="$r/company"
# The window's title is the caption the program set once the screen started.
open_window '^(Vanta|Purchase Order)$'
tell wait
title=$(xdotool getwindowname "$win")
[ "$title" = "Purchase Order" ] || { echo "the window's title is \"$title\""; exit 1; }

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
window_same 01-line "$h"
tell "lines $dir/01-line.lines" "where $dir/01-line.where"
diff -u "$h/01-line.lines" "$dir/01-line.lines" ||
  { echo "the window's lines differ from headless"; exit 1; }
diff -u "$h/01-line.where" "$dir/01-line.where" ||
  { echo "the window's cursor differs from headless"; exit 1; }
end_demo order_demo
echo "the real window showed the vendor and the item line as headless: pictures in $work"
