#!/usr/bin/env bash
# The general journal in a real window: journal_demo on the SDL back-end under an Xvfb of the
# test's own, two lines typed with xdotool as a user types them (an account, a debit of 100.00
# and a description; a second account and a credit of 60.00). The steps are first made headless,
# a picture and the text of the lines after each; then under Xvfb the X window is grabbed (xwd)
# after each step and must come to show that picture, and what the window shows, read back per
# prompt and line, must be the balancing line and the totals the steps bring.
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
  "2000\t\t6000\r|03-second-line"
)
# What the window must show after each step, cell by cell.
expect_01=("DR 1: 100.00" "CR 2: 100.00" "CR 3: " "TD: 100.00" "TC: 100.00" "AC 1: 1000")
expect_02=("DS 1: Rent" "CR 2: 100.00")
expect_03=("DR 1: 100.00" "CR 2: 60.00" "CR 3: 40.00" "DR 2: " "DR 3: " "TD: 100.00" "TC: 100.00"
  "AC 2: 2000" "DS 1: Rent")

journal_headless
journal_window
echo "the real window showed every step of the journal as headless: pictures in $work"
