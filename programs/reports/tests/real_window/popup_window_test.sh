#!/usr/bin/env bash
# The output-file pop-up in a real window: popup_demo on the SDL back-end under an Xvfb of the
# test's own. F4 on its screen sends a report to a text file; the pop-up ("printtofile") comes
# up in its own window, drawn inside the main X window (the demo says where). The X window must
# come to show the headless picture of it; then each way of answering it is taken as a user
# would: the Proceed and Cancel buttons clicked with the mouse, Alt+P and Alt+C typed. Proceed
# and Alt+P write the file, Cancel and Alt+C give the report up and write nothing. Then the
# question where a report goes is answered with its buttons and an Alt letter.
#   popup_window_test.sh POPUP_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
# Both runs use the one company folder, whose path the pop-up shows.
mkdir -p "$work/headless" "$work/real" "$work/company"

# Headless: the pop-up's picture as it comes up.
printf 'shot %s\nkey f4\npopup\nshot %s\nkey enter\ngone\n' "$work/headless/alone.png" \
  "$work/headless/popup.png" |
  timeout 60 "$demo" --headless "$work/company" >"$work/headless/said" \
    2>"$work/headless/demo.log" || { echo "the headless run failed"; cat "$work/headless/demo.log"; exit 1; }
grep -qx 'last 0 yes' "$work/headless/said" || { echo "Enter wrote no file"; exit 1; }

start_xvfb "$work"
export DISPLAY=":$display"
dir="$work/real"
rm -rf "$work/company"
mkdir -p "$work/company"
start_demo 120 "$dir" "$demo" --sdl "$work/company"
demo_window

# ask COMMAND...: the demo's answer to the commands (their lines before "say").
asked=0
ask() {
  asked=$((asked + 1))
  local c line
  for c in "$@"; do printf '%s\n' "$c" >&7; done
  printf 'say asked-%s\n' "$asked" >&7
  answer=
  while read -r -t 30 line <&8; do
    [ "$line" = "asked-$asked" ] && return 0
    answer+="$line"$'\n'
  done
  echo "the demo did not answer \"$*\""
  cat "$dir/demo.log"
  exit 1
}

# open_popup: F4 in the main window brings the pop-up; the centres of its buttons in the X
# window are read (px, py for Proceed; cx, cy for Cancel).
open_popup() {
  xdotool key --delay 30 F4
  ask popup
  grep -q '^popup PRINTTOFILE ' <<<"$answer" || { echo "F4 opened no pop-up: $answer"; exit 1; }
  local ax ay
  read -r _ ax ay <<<"$(grep '^at ' <<<"$answer")"
  read -r _ _ px py <<<"$(grep '^button P ' <<<"$answer")"
  read -r _ _ cx cy <<<"$(grep '^button C ' <<<"$answer")"
  [ -n "${px:-}" ] && [ -n "${cx:-}" ] ||
    { echo "the pop-up has no Proceed and Cancel buttons: $answer"; exit 1; }
  px=$((ax + px)) py=$((ay + py)) cx=$((ax + cx)) cy=$((ay + cy))
}
# answered WHAT WANT: the pop-up went, the set-up's outcome is WANT ("last ERROR WRITTEN"), and
# the X window shows the screen alone again.
answered() {
  ask gone
  grep -qx "$2" <<<"$answer" || { echo "$1: $answer (wanted $2)"; exit 1; }
  window_shows "$work/headless/alone.png" "alone-$asked" 50
}
# The pop-up as it first comes up is the headless picture.
open_popup
window_shows "$work/headless/popup.png" 01-popup 50
xdotool mousemove --window "$win" "$px" "$py" click 1
answered "Proceed clicked" "last 0 yes"

open_popup
xdotool mousemove --window "$win" "$cx" "$cy" click 1
answered "Cancel clicked" "last 1 no"

open_popup
xdotool key --delay 30 alt+p
answered "Alt+P" "last 0 yes"

open_popup
xdotool key --delay 30 alt+c
answered "Alt+C" "last 1 no"

# F5: the set-up asks where the report goes, in the question box with a button for each of
# File, Printer and Screen. A click on File and Alt+F both bring the file's pop-up (given up
# here); a click on Screen sends the report to the screen.
ask_where() {
  ask f5 asked
  read -r _ _ fx fy <<<"$(grep '^button F ' <<<"$answer")"
  read -r _ _ sx sy <<<"$(grep '^button S ' <<<"$answer")"
  grep -q '^button P ' <<<"$answer" && [ -n "${fx:-}" ] && [ -n "${sx:-}" ] ||
    { echo "the question has no File, Printer and Screen buttons: $answer"; exit 1; }
}
chosen() {
  ask chosen
  grep -qx "chosen $2" <<<"$answer" || { echo "$1: $answer (wanted chosen $2)"; exit 1; }
  window_shows "$work/headless/alone.png" "alone-$asked" 50
}
ask_where
# The box and its buttons stand over the screen.
xwd -silent -id "$win" -out "$dir/question.xwd"
! "$compare" "$work/headless/alone.png" "$dir/question.xwd" "$dir/question.png" >/dev/null 2>&1 ||
  { echo "the question shows nothing over the screen"; exit 1; }
xdotool mousemove --window "$win" "$fx" "$fy" click 1
open_popup_asked() {
  ask popup
  grep -q '^popup PRINTTOFILE ' <<<"$answer" || { echo "$1 opened no pop-up: $answer"; exit 1; }
  local ax ay
  read -r _ ax ay <<<"$(grep '^at ' <<<"$answer")"
  read -r _ _ cx cy <<<"$(grep '^button C ' <<<"$answer")"
  cx=$((ax + cx)) cy=$((ay + cy))
}
open_popup_asked "File clicked"
xdotool key --delay 30 alt+c
chosen "File clicked, then Alt+C" "- 1"

ask_where
xdotool key --delay 30 alt+f
open_popup_asked "Alt+F"
xdotool mousemove --window "$win" "$cx" "$cy" click 1
chosen "Alt+F, then Cancel clicked" "- 1"

ask_where
xdotool mousemove --window "$win" "$sx" "$sy" click 1
chosen "Screen clicked" "S 0"

end_demo popup_demo
echo "the pop-up's buttons and Alt letters answered it in the window: $work"
