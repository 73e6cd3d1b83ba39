#!/usr/bin/env bash
# A counter sale filed, printed and voided in a real window: seedinv_start_demo on the SDL
# back-end under an Xvfb of the test's own, typed into with xdotool as a user would, on a seed
# installation whose "PIM" setting prints the invoice form of a counter sale ("8") to the PDF
# printer. On "OBZ_SI" the user types the customer ACME, clicks the flags and types "K" (a
# counter sale), clicks the first line and types 20 bags of CORN.L1; F10 asks for the pay type
# ("Pay Type requires a value"), Enter puts the cursor on it, CASH typed, F10 files S-1001 and
# prints it: the invoice form's program comes up, takes the letters filing types into it and
# prints the invoice as a PDF, whose text (pdftotext) shows the customer, the line, the tax and
# the total. F3 brings the invoice back and F8 voids it: the paid invoice is asked about first
# (Y), its warning taken (Enter), and "V" typed into the question. The steps are first made
# headless, a picture and the screen's text after each; under Xvfb the X window is grabbed (xwd)
# after each step and must come to show that picture, and its text read back must be the same.
# The new invoice after the filing shows the time of day.
#   print_void_window_test.sh SEEDINV_START_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool xwd pdftotext
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company" "$work/headless/config" \
  "$work/real/config"
h="$work/headless"

step() { printf 'shot %s/%s.png\ntext %s/%s.txt\n' "$h" "$1" "$h" "$1"; }
{
  step 01-open
  printf 'type \\t\\tACME\\t\nwait\n'; step 02-customer
  printf 'click FL 1\nwait\ntype K\\t\nwait\n'; step 03-counter
  printf 'click IN 1\nwait\ntype CORN.L1\\t\\t20\\tU\\t\\t\nwait\n'; step 04-line
  printf 'fkey 320\nboxed Pay Type requires a value\n'; step 05-pay-type
  printf 'key enter\nwait\ncursor\n'; step 06-on-pay-type
  printf 'type CASH\\t\nwait\n'; step 07-cash
  printf 'fkey 320\nwait\nfiled\n'; step 08-filed
  printf 'previous\nwait\n'; step 09-brought-back
  printf 'fkey 318\nboxed Document is paid\n'; step 10-paid
  printf 'type Y\nboxed Use caution when editing\n'; step 11-caution
  printf 'key enter\nboxed V = Void\n'; step 12-void
  printf 'type V\\r\nwait\nvoided\n'; step 13-voided
} >"$h/commands"
# The PDF printer keeps its count of files in the configuration folder: each run its own.
XDG_CONFIG_HOME="$h/config" timeout 120 "$demo" --headless "$h/company" OBZ_SI --print \
  <"$h/commands" >"$h/said" 2>"$h/demo.log" || { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
expect() {  # expect FILE LINE...: each line shown in the step's text
  local file=$1
  shift
  for line in "$@"; do
    grep -qx -- "$line" "$file" || { echo "$file does not show \"$line\":"; cat "$file"; exit 1; }
  done
}
expect "$h/04-line.txt" "SI: S-1001" "NA: ACME" "FL: K" "IN 1: CORN.L1" "TM: 35.00" "GT: 535.00"
expect "$h/05-pay-type.txt" "outside: Pay Type requires a value"
expect "$h/07-cash.txt" "BY: CASH"
expect "$h/09-brought-back.txt" "BY: CASH"
expect "$h/10-paid.txt" "outside: Document is paid. You should un-pay it first. Continue"
expect "$h/12-void.txt" "outside: V = Void, D = Delete, Q = Quit"
[ "$(grep -E '^(cursor|filed|voided) ' "$h/said")" = \
  "$(printf 'cursor BY 1\nfiled S-1001\nvoided S-1001 1')" ] ||
  { echo "the cursor, the filed number or the void is not as expected:"; cat "$h/said"; exit 1; }
# printed DIR: the invoice form the filing printed, as its PDF's text shows it.
printed() {
  local pdf="$1/company/pdf/vanta_pdf_00001.pdf" form want
  [ -s "$pdf" ] || { echo "no invoice was printed into $pdf"; ls -l "$1/company/pdf"; exit 1; }
  form=$(pdftotext -layout "$pdf" -)
  for want in "INVOICE" "Invoice S-1001" "Acme Seed" "1 Main St" "Customer ACME" "CORN" \
    "Seed corn" "25.00" "Tax" "35.00" "Total" "535.00"; do
    grep -qF -- "$want" <<<"$form" || { echo "not in $pdf: $want"; echo "$form"; exit 1; }
  done
  grep -qE 'Seed corn +20 +25\.00 +500\.00' <<<"$form" ||
    { echo "the line is not whole in $pdf:"; echo "$form"; exit 1; }
}
printed "$h"

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
export XDG_CONFIG_HOME="$dir/config"
start_demo 180 "$dir" "$demo" --sdl "$dir/company" OBZ_SI --print
read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sales Invoice$' | head -1)
[ -n "$win" ] || { echo "no window captioned Sales Invoice"; exit 1; }
xdotool windowfocus --sync "$win" || true

settled() {  # settled N: the screen waits for a key again
  printf 'wait\nsay %s\n' "$1" >&7
  demo_said "$1"
}
said() {  # said COMMAND EXPECTED: the demo's answer to COMMAND
  printf '%s\n' "$1" >&7
  local answer
  read -r -t 60 answer <&8 || { echo "no answer to $1"; exit 1; }
  [ "$answer" = "$2" ] || { echo "the window's $answer, not $2"; exit 1; }
}
boxed() {
  printf 'boxed %s\n' "$1" >&7
  demo_said boxed
}
click() {  # click LABEL LINE: the mouse on the prompt's line, as the user clicks it
  printf 'where %s %s\n' "$1" "$2" >&7
  local answer
  read -r -t 30 answer <&8 || { echo "the demo did not say where $1 is"; exit 1; }
  set -- $answer
  [ "$1" = at ] || { echo "where: $answer"; exit 1; }
  xdotool mousemove --window "$win" "$2" "$3" click 1
}

settled 1
window_same 01-open "$h"
xdotool key --delay 40 Tab Tab; xdotool type --delay 40 "ACME"; xdotool key --delay 40 Tab
settled 2
window_same 02-customer "$h"
click FL 1
settled 3a
xdotool type --delay 40 "K"; xdotool key --delay 40 Tab
settled 3
window_same 03-counter "$h"
click IN 1
settled 4a
xdotool type --delay 40 "CORN.L1"; xdotool key --delay 40 Tab Tab
xdotool type --delay 40 "20"; xdotool key --delay 40 Tab
xdotool type --delay 40 "U"; xdotool key --delay 40 Tab Tab
settled 4
window_same 04-line "$h"
xdotool key --delay 40 F10
boxed "Pay Type requires a value"
window_same 05-pay-type "$h"
xdotool key --delay 40 Return
settled 6
said cursor "cursor BY 1"
window_same 06-on-pay-type "$h"
xdotool type --delay 40 "CASH"; xdotool key --delay 40 Tab
settled 7
window_same 07-cash "$h"
# Filing prints: the invoice form's program comes up in the window, prints and closes.
xdotool key --delay 40 F10
settled 8
said filed "filed S-1001"
window_same 08-filed "$h"
printed "$dir"
xdotool key --delay 40 F3
settled 9
window_same 09-brought-back "$h"
xdotool key --delay 40 F8
boxed "Document is paid"
window_same 10-paid "$h"
xdotool type --delay 40 "Y"
boxed "Use caution when editing"
window_same 11-caution "$h"
xdotool key --delay 40 Return
boxed "V = Void"
window_same 12-void "$h"
xdotool type --delay 40 "V"; xdotool key --delay 40 Return
settled 13
said voided "voided S-1001 1"
window_same 13-voided "$h"
end_demo seedinv_start_demo
echo "the real window filed, printed and voided the counter sale as headless: pictures in $work"
