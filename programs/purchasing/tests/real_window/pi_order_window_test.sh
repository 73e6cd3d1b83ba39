#!/usr/bin/env bash
# Pulling a purchase order into a receiving invoice in a real window: receiver_demo on the SDL
# back-end under an Xvfb of the test's own. Typed with xdotool as a user types: the vendor ACME,
# then in the order prompt the order number PO-7; the order's lines come in (5 boxes of bolts
# at 12.50, 62.50, and the set-up charge of 8.00 without a quantity) with the order's number.
# The step is first drawn headless; the X window must come to show the same picture, and its
# text read back must be the same.
#   pi_order_window_test.sh RECEIVER_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless" r="$work/real"

# From the vendor to the order prompt are 2 prompts.
cat >"$h/commands" <<STEPS
type \\tACME\\t\\tPO-7\\r
wait
clock
shot $h/01-pulled.png
text $h/01-pulled.txt
lines $h/01-pulled.lines
STEPS
run_headless "$h/company"
for cell in "NM: ACME" "PO: PO-7" "IN 1: BOLTS" "QR 1: 5" "DS 1: Box of bolts" "AM 1: 62.50" \
  "DS 2: Set-up charge" "QR 2:" "AM 2: 8.00"; do
  grep -qxF -- "$cell" "$h/01-pulled.txt" ||
    { echo "the pulled order does not show \"$cell\":"; cat "$h/01-pulled.txt"; exit 1; }
done
printf 'BOLTS 5 6250\n  800\n  \n' | diff -u - "$h/01-pulled.lines" ||
  { echo "the invoice's lines are not the order's"; exit 1; }

dir="$r" company="$r/company"
open_window '^(Vanta|Purchase Invoice)$'
tell wait

xdotool key --window "$win" --delay 40 Tab
xdotool type --window "$win" --delay 40 "ACME"
xdotool key --window "$win" --delay 40 Tab Tab
xdotool type --window "$win" --delay 40 "PO-7"
xdotool key --window "$win" Return
tell wait clock
window_same 01-pulled "$h"
tell "lines $dir/01-pulled.lines"
diff -u "$h/01-pulled.lines" "$dir/01-pulled.lines" ||
  { echo "the lines pulled in the window differ from headless"; exit 1; }
end_demo receiver_demo
echo "the real window pulled the order into the receiving invoice as headless: pictures in $work"
