#!/usr/bin/env bash
# Voiding a general-journal entry in a real window: journal_demo on the SDL back-end under an
# Xvfb of the test's own. An entry typed with xdotool (its debit typed as "100.00") is filed with
# F10, brought back by its number, voided with F8 and "V" typed into the question's box, and
# brought back once more: the "** VOID **" banner stands over it. The steps are first made
# headless (the question answered by the script), a picture and the text of the screen after
# each; then under Xvfb the X window is grabbed (xwd) after each step and must come to show that
# picture, and what the window shows, read back per prompt and line, must be what the step
# brings. The voided entry and its transaction's lines are read back after both runs.
#   journal_void_window_test.sh JOURNAL_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/journal_steps.sh"
journal_begin

# "KEYS|SHOT": the keys of a step (\t Tab, \r Enter, \F F10, \V F8, whose question is answered
# "V"), then the picture and the text once the screen waits again.
tabs='\t\t\t\t\t\t\t\t\t\t'
steps=(
  "${tabs}1000\t100.00\r|01-first-line"
  "Rent\r|02-described"
  "2000\r|03-second-account"
  "\\F|04-filed"
  "1001\r|05-shown"
  "\\V|06-voided"
  "1001\r|07-banner"
)
# What the window must show after each step, cell by cell.
expect_01=("NO: 1001" "DR 1: 100.00" "CR 2: 100.00" "TD: 100.00" "TC: 100.00" "AC 1: 1000")
expect_02=("DS 1: Rent" "CR 2: 100.00")
expect_03=("AC 2: 2000" "CR 2: 100.00" "DR 1: 100.00" "@: Add:")
expect_04=("NO: 1002" "@: Add:" "AC 1: " "AC 2: " "DR 1: " "CR 2: " "DS 1: ")
expect_05=("NO: 1001" "@: Select:" "AC 1: 1000" "DR 1: 100.00" "AC 2: 2000" "CR 2: 100.00"
  "DS 2: Rent" "BV: ")
expect_06=("NO: 1002" "@: Add:" "AC 1: " "DR 1: " "BV: ")
expect_07=("NO: 1001" "@: Select:" "DR 1: 100.00" "CR 2: 100.00" "FL: 0" "BV: ** VOID **")
# The entry voided, as its record and transaction keep it.
expect_entry=("NO: 1001" "DS 1: Rent" "DS 2: Rent" "line 1: 1000 10000" "line 2: 2000 -10000"
  "voided: 1")
# The entry read back after both runs.
entry=1001
journal_headless
journal_window
echo "the real window voided the entry and painted its banner as headless: pictures in $work"
