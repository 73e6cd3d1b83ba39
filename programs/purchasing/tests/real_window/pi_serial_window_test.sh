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

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool xwd
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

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
timeout 120 "$demo" --headless "$h/company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
printf 'SCANNER.100 1 12500\nSCANNER.101 1 12500\n  \n' | diff -u - "$h/03-lines.lines" ||
  { echo "the headless lines are not one scanner a number"; exit 1; }

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company"
read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^(Vanta|Purchase Invoice)$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true
printf 'wait\nsay 1\n' >&7
demo_said 1

keys=()
for _ in $(seq 15); do keys+=(Tab); done
xdotool key --window "$win" --delay 40 "${keys[@]}"
xdotool type --window "$win" --delay 40 "2"
xdotool key --window "$win" --delay 40 Tab Tab
xdotool type --window "$win" --delay 40 "SCANNER"
xdotool key --window "$win" Return
printf 'follow\nsay 2\n' >&7
demo_said 2
window_shows "$h/02-serial.png" 02-serial 50

xdotool type --window "$win" --delay 40 "100 TO 101"
xdotool key --window "$win" --delay 40 Return F10
printf 'wait\nsay 3\n' >&7
demo_said 3
window_same 03-lines "$h"
printf 'lines %s\nsay 4\n' "$dir/03-lines.lines" >&7
demo_said 4
diff -u "$h/03-lines.lines" "$dir/03-lines.lines" ||
  { echo "the window's lines differ from headless"; exit 1; }
end_demo receiver_demo
echo "the real window took the serial numbers as headless: pictures in $work"
