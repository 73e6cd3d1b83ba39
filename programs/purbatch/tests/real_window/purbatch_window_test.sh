#!/usr/bin/env bash
# The purchase-order processing list in a real window: purbatch_demo on the SDL back-end under an
# Xvfb of the test's own, with two open orders (PO-7 of Acme Supply: 2 boxes of bolts at 12.50
# and 10 bags of nuts at 0.80; PO-8 of Zed Paper: 4 reams of paper at 5.25) and the next invoice
# number 1040. Typed with xdotool as a user types: F5 lists both orders (33.00 and 21.00, 54.00
# in all), Down goes to the second row, F2 to the detail view and back to the list, F10 asks
# "File now (YES/NO)" in its box, and "YES" with Enter files both rows as invoices 1040 and 1041;
# the list is then empty and numbered from 1042. Each step is first made headless; the X window
# must come to show the same pictures, its text read back must be the same, and the invoices
# filed in the window (their lines, their journal entries, their orders closed) must be those
# filed headless.
#   purbatch_window_test.sh PURBATCH_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
press 315
wait
shot $h/01-selected.png
text $h/01-selected.txt
press 303
wait
press 312
wait
shot $h/02-detail.png
text $h/02-detail.txt
press 312
wait
shot $h/03-list.png
text $h/03-list.txt
press 320
boxed
shot $h/04-question.png
type YES\\r
wait
clock
shot $h/05-filed.png
text $h/05-filed.txt
filed 1040 $h/1040.invoice
filed 1041 $h/1041.invoice
STEPS
run_headless "$h/company"

shows "$h/01-selected.txt" "VN 1: 1040" "NA 1: Acme Supply" "DE 1: Box of bolts" "IT 1: 33.00" \
  "VN 2: 1041" "NA 2: Zed Paper" "DE 2: Ream of paper" "IT 2: 21.00" "GT: 54.00" "PO: PO-7" \
  "QO 1: 2" "UC 1: 12.5000" "LA 1: 25.00" "IN 1: BOLTS" "QO 2: 10" "LA 2: 8.00" "IN 2: NUTS"
shows "$h/02-detail.txt" "PO: PO-8" "QO 1: 4" "DS 1: Ream of paper" "UC 1: 5.2500" "LA 1: 21.00" \
  "IN 1: PAPER" "AC 1: 6000"
shows "$h/03-list.txt" "@: Order No.: PO-8   12/28/2026   Zed Paper   Ream of paper"
shows "$h/05-filed.txt" "SI: 1042" "VN 1:" "NA 1:" "GT: .00"
printf 'invoice 1040 order PO-7\nBOLTS 2 Box of bolts\nNUTS 10 Bag of nuts\n2500 6000\n800 6000\n-3300 2000\nopen 0 0 closed\n' |
  diff -u - "$h/1040.invoice" || { echo "invoice 1040 is not order PO-7 received"; exit 1; }
printf 'invoice 1041 order PO-8\nPAPER 4 Ream of paper\n2100 6000\n-2100 2000\nopen 0 closed\n' |
  diff -u - "$h/1041.invoice" || { echo "invoice 1041 is not order PO-8 received"; exit 1; }
cmp -s "$h/01-selected.png" "$h/03-list.png" && { echo "Down moved nothing"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window '^(Vanta|Purchase.*)$'
printf 'wait\nsay 0\n' >&7
demo_said 0

step() {  # KEY SHOT: the key, and the window compared with the headless step
  xdotool key --window "$win" --delay 40 "$1"
  printf 'wait\nsay %s\n' "$2" >&7
  demo_said "$2"
}
step F5 01-selected
window_same 01-selected "$h"
step Down 02a
step F2 02-detail
window_same 02-detail "$h"
step F2 03-list
window_same 03-list "$h"

xdotool key --window "$win" F10
printf 'boxed\n' >&7
demo_said boxed
window_shows "$h/04-question.png" 04-question 50
xdotool type --window "$win" --delay 40 "YES"
xdotool key --window "$win" Return
printf 'wait\nclock\nsay 5\n' >&7
demo_said 5
window_same 05-filed "$h"
printf 'filed 1040 %s\nfiled 1041 %s\nsay 6\n' "$dir/1040.invoice" "$dir/1041.invoice" >&7
demo_said 6
for n in 1040 1041; do
  diff -u "$h/$n.invoice" "$dir/$n.invoice" ||
    { echo "invoice $n filed in the window differs from headless"; exit 1; }
done
end_demo purbatch_demo
echo "the real window selected, toggled and filed the list as headless: pictures in $work"
