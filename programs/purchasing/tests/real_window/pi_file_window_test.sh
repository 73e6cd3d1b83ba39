#!/usr/bin/env bash
# Filing a receiving invoice in a real window: receiver_demo on the SDL back-end under an Xvfb of
# the test's own. Typed with xdotool as a user types: the vendor ACME, then on the first line 3
# boxes of bolts received (the item brings its description and its cost, 12.50, and the line
# comes to 37.50); F10 files it as invoice 1040: its stock line and its entry (37.50 on the
# inventory account 1300, -37.50 on the payable 2000), and the screen shows a blank invoice
# numbered 1041. Each step is first drawn headless; the X window must come to show the same
# pictures, and its text and the filed invoice read back must be the same.
#   pi_file_window_test.sh RECEIVER_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless" r="$work/real"

# From the vendor to the first line's quantity ordered are 14 prompts.
tabs=$(for _ in $(seq 14); do printf '\\t'; done)
cat >"$h/commands" <<STEPS
type \\tACME${tabs}3\\t\\tBOLTS\\r
wait
shot $h/01-typed.png
text $h/01-typed.txt
file
clock
shot $h/02-filed.png
text $h/02-filed.txt
filed 1040 $h/02-filed.invoice
STEPS
run_headless "$h/company"
for cell in "NM: ACME" "IN 1: BOLTS" "QR 1: 3" "DS 1: Box of bolts" "UP 1: 12.5000" "AM 1: 37.50" \
  "TT: 37.50"; do
  grep -qxF -- "$cell" "$h/01-typed.txt" ||
    { echo "the typed invoice does not show \"$cell\":"; cat "$h/01-typed.txt"; exit 1; }
done
for cell in "PI: 1041" "NM:" "IN 1:" "@: Add:"; do
  grep -qxF -- "$cell" "$h/02-filed.txt" ||
    { echo "the screen after filing does not show \"$cell\":"; cat "$h/02-filed.txt"; exit 1; }
done
printf 'BOLTS 3\n3750 1300\n-3750 2000\n' | diff -u - "$h/02-filed.invoice" ||
  { echo "the filed invoice is not the bolts received and their entry"; exit 1; }

dir="$r" company="$r/company"
open_window '^(Vanta|Purchase Invoice)$'
tell wait

xdotool key --window "$win" --delay 40 Tab
xdotool type --window "$win" --delay 40 "ACME"
keys=()
for _ in $(seq 14); do keys+=(Tab); done
xdotool key --window "$win" --delay 40 "${keys[@]}"
xdotool type --window "$win" --delay 40 "3"
xdotool key --window "$win" --delay 40 Tab Tab
xdotool type --window "$win" --delay 40 "BOLTS"
xdotool key --window "$win" Return
tell wait
window_same 01-typed "$h"

xdotool key --window "$win" F10
tell wait clock
window_same 02-filed "$h"
tell "filed 1040 $dir/02-filed.invoice"
diff -u "$h/02-filed.invoice" "$dir/02-filed.invoice" ||
  { echo "the invoice filed in the window differs from headless"; exit 1; }
end_demo receiver_demo
echo "the real window filed the receiving invoice as headless: pictures in $work"
