#!/usr/bin/env bash
# An import file brought into a general-journal entry in a real window: journal_demo on the SDL
# back-end under an Xvfb of the test's own, at a HALVERSEN site, the fixture file's name typed
# with xdotool into the file-name prompt; the entry it fills is filed with F10. The steps are
# first made headless, a picture and the text of the lines after each; then under Xvfb the X
# window is grabbed (xwd) after each step and must come to show that picture, and what the
# window shows, read back per prompt and line, must be what the step brings. The filed entry's
# transaction lines are read back to the cent after both runs.
#   journal_import_window_test.sh JOURNAL_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/journal_steps.sh"
journal_begin

# "KEYS|SHOT": the keys of a step (\t Tab, \r Enter; amounts are typed as the debit and credit
# columns take them, in cents), then the picture and the text once the screen waits again.
# The file-name prompt is the ninth after the entry number.
tabs='\t\t\t\t\t\t\t\t\t'
steps=(
  "${tabs}halv.txt\r|01-imported"
  "\\F|02-filed"
)
# What the window must show after each step, cell by cell.
expect_01=("NO: 1001" "AC 1: 1000" "DR 1: 100.25" "DS 1: first" "AC 2: 2000" "CR 2: 100.25"
  "DS 2: second" "TD: 100.25" "TC: 100.25")
expect_02=("NO: 1002" "@: Add:" "AC 1: " "AC 2: " "DR 1: " "CR 2: " "DS 1: ")
# The entry filed, as its record and transaction keep it.
expect_entry=("NO: 1001" "DS 1: first" "DS 2: second" "line 1: 1000 10025" "line 2: 2000 -10025")
# The import file of the site's layout: name ID, date, account, amount, description.
for d in headless real; do
  printf '100\t12/01/2026\t1000\t100.25\tfirst\r\n100\t12/01/2026\t2000\t-100.25\tsecond\r\n' \
    >"$work/$d/halv.txt"
done
# The site the demo is set to first, and the entry read back after both runs.
site=HALVERSEN entry=1001
journal_headless
journal_window
echo "the real window imported the file named in it and filed the entry as headless: $work"
