#!/usr/bin/env bash
# Filing a general-journal entry in a real window: journal_demo on the SDL back-end under an Xvfb
# of the test's own, an entry typed with xdotool as a user types it (an account, a debit of
# 100.00 and a description; a second account on the balancing line) and filed with F10. The
# steps are first made headless, a picture and the text of the lines after each; then under Xvfb
# the X window is grabbed (xwd) after each step and must come to show that picture, and what the
# window shows, read back per prompt and line, must be what the step brings: after F10 an empty
# screen proposing the next number. The filed entry and its transaction's lines are read back
# from the company after both runs.
#   journal_window_test.sh JOURNAL_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/journal_steps.sh"
journal_begin

# "KEYS|SHOT": the keys of a step (\t Tab, \r Enter; amounts are typed as the debit and credit
# columns take them, in cents), then the picture and the text once the screen waits again.
tabs='\t\t\t\t\t\t\t\t\t\t'
steps=(
  "${tabs}1000\t10000\r|01-first-line"
  "Rent\r|02-described"
  "2000\r|03-second-account"
  "\\F|04-filed"
)
# What the window must show after each step, cell by cell.
expect_01=("NO: 1001" "DR 1: 100.00" "CR 2: 100.00" "TD: 100.00" "TC: 100.00" "AC 1: 1000")
expect_02=("DS 1: Rent" "CR 2: 100.00")
expect_03=("AC 2: 2000" "CR 2: 100.00" "DR 1: 100.00" "@: Add:")
expect_04=("NO: 1002" "@: Add:" "AC 1: " "AC 2: " "DR 1: " "CR 2: " "DS 1: ")
# The entry filed, as its record and transaction keep it.
expect_entry=("NO: 1001" "DS 1: Rent" "DS 2: Rent" "line 1: 1000 10000" "line 2: 2000 -10000")
# The entry read back after both runs.
entry=1001
journal_headless
journal_window
echo "the real window filed the entry typed into it as headless: pictures in $work"
