#!/usr/bin/env bash
# The output-file pop-up in a real window: popup_demo on the SDL back-end under an Xvfb of the
# test's own. F4 on its screen sends a report to a text file; the pop-up ("printtofile") comes
# up in its own window, drawn inside the main X window (the demo says where). The X window must
# come to show the headless picture of it; then each way of answering it is taken as a user
# would: the Proceed and Cancel buttons clicked with the mouse, Alt+P and Alt+C typed. Proceed and Alt+P write the file, Cancel and Alt+C give
# the report up and write nothing.
#   popup_window_test.sh POPUP_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool xwd
trap stop_demo EXIT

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

end_demo popup_demo
echo "the pop-up's buttons and Alt letters answered it in the window: $work"
