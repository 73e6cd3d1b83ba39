#!/usr/bin/env bash
# A job's pages in a real window: job_demo files a job with the documents that charge it (a time
# ticket of two lines, one billed, a journal entry that moved 3 units in for 45.00, a purchase
# invoice and two purchase orders, one closed) and runs on the SDL back-end under an Xvfb of the
# test's own, typed into with xdotool: the job number shows page 1 with the rolled-up amounts,
# Ctrl+PgDn twice page 3 with one line per document, Tabs to the journal entries and F7 page 8
# with the entry's lines in full. The steps are first made headless, a picture and the screen's
# text after each; under Xvfb the X window must come to show each picture and its text read
# back must be the same.
#   job_pages_window_test.sh JOB_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

# The screen shows the time of day to the minute: the demo's clock command sets it to 09:00 and
# showing the job and its pages keeps it.
source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"
tabs='\t\t\t\t\t\t\t\t'

cat >"$h/commands" <<STEPS
documents J20
type J20\\t
wait
shot $h/01-page1.png
text $h/01-page1.txt
pgdn
wait
pgdn
wait
shot $h/02-page3.png
text $h/02-page3.txt
type $tabs
wait
f7
wait
shot $h/03-page8.png
text $h/03-page8.txt
STEPS
run_headless "$h/company"

# The screen text names each cell by its label and line ("GJ 1: ...").
# Page 1: cost 300.00 + 45.00 + 120.00, billable 450.00 + 60.00 + 150.00, billed 300.00.
shows "$h/01-page1.txt" "NU: J20" "TI: Patio and garden path" "OW: ACME" "OWN: Acme Builders" \
  "AS: 465.00" "AC: 660.00" "AP: 300.00" "@: Select:"
shows "$h/02-page3.txt" "TT 1: 12/29/26-Ann Baker" "TTH 1: 12.00" "TTC 1: 300.00" \
  "TTA 1: 450.00" "TTB 1: Part" "GJ 1: J7-Inventory allocation" "GJC 1: 45.00" "GJB 1: No" \
  "PI 1: V-88-Stone Supply" "PIC 1: 120.00" "PO 1: PO-302-Stone Supply" \
  "PO 2: PO-301-Stone Supply"
shows "$h/03-page8.txt" "GJX 1: TILE" "GXD 1: Tiles for the patio" "GXQ 1: 3.00" \
  "GXC 1: 45.00" "GXA 1: 60.00" "GXL 1: 1" "GTC: 45.00" "GTA: 60.00"

r="$work/real" company="$work/real/company"
dir=$r
open_window '^(Vanta|Job.*)$'

printf 'documents J20\n' >&7
demo_said "documents J20"
xdotool type --delay 40 "J20"; xdotool key --delay 40 Tab
tell wait
window_same 01-page1 "$h"
xdotool key --delay 40 ctrl+Next
tell wait
xdotool key --delay 40 ctrl+Next
tell wait
window_same 02-page3 "$h"
for _ in 1 2 3 4 5 6 7 8; do xdotool key --delay 40 Tab; done
tell wait
xdotool key --delay 40 F7
tell wait
window_same 03-page8 "$h"
end_demo job_demo
echo "the real window showed the job's pages 1, 3 and 8 as headless: pictures in $work"
