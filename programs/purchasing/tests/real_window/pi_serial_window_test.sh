#!/usr/bin/env bash
# The serial numbers of a receiving line in a real window: receiver_demo on the SDL back-end
# under an Xvfb of the test's own. Typed with xdotool as a user types: the cursor is moved down
# to the first line, 2 hand scanners are received, and the serialized item opens the "pi serial"
# screen over the invoice with the line's unit cost; the range "100 TO 101" typed there and taken
# with F10 comes back as two lines of one scanner each, numbered 100 and 101. Each step is first
# drawn headless; the X window must come to show the same pictures, and its text and lines read
# back must be the same.
#   pi_serial_window_test.sh RECEIVER_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless" r="$work/real"

# From the invoice number to the first line's quantity ordered are 15 prompts.
tabs=$(for _ in $(seq 15); do printf '\\t'; done)
cat >"$h/commands" <<STEPS
type ${tabs}2\\t\\tSCANNER\\r
follow
shot $h/02-serial.png
subtype 100 TO 101\\r
subfile
wait
shot $h/03-lines.png
text $h/03-lines.txt
lines $h/03-lines.lines
STEPS
run_headless "$h/company"
printf 'SCANNER.100 1 12500\nSCANNER.101 1 12500\n  \n' | diff -u - "$h/03-lines.lines" ||
  { echo "the headless lines are not one scanner a number"; exit 1; }

dir="$r" company="$r/company"
open_window '^(Vanta|Purchase Invoice)$'
tell wait

keys=()
for _ in $(seq 15); do keys+=(Tab); done
xdotool key --window "$win" --delay 40 "${keys[@]}"
xdotool type --window "$win" --delay 40 "2"
xdotool key --window "$win" --delay 40 Tab Tab
xdotool type --window "$win" --delay 40 "SCANNER"
xdotool key --window "$win" Return
tell follow
window_shows "$h/02-serial.png" 02-serial 50

xdotool type --window "$win" --delay 40 "100 TO 101"
xdotool key --window "$win" --delay 40 Return F10
tell wait
window_same 03-lines "$h"
tell "lines $dir/03-lines.lines"
diff -u "$h/03-lines.lines" "$dir/03-lines.lines" ||
  { echo "the window's lines differ from headless"; exit 1; }
end_demo receiver_demo
echo "the real window took the serial numbers as headless: pictures in $work"
