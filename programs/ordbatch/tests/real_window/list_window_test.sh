#!/usr/bin/env bash
# The order-processing list of 500 rows in a real window: ordbatch_demo on the SDL back-end
# under an Xvfb of the test's own, moved through with the keys and a click as a user would with
# xdotool. The steps are first made headless, a picture of the main window after each; then
# under Xvfb the X window is grabbed (xwd) after each step and must come to show that picture,
# and the list must stand on the same row.
#   list_window_test.sh ORDBATCH_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"

# "ACTION|SHOT": a key, or "click N" (display line N of the list), then the picture once the
# screen waits again.
steps=(
  "f2|01-into-list"
  "ctrl+home|02-first-row"
  "down|03-down"
  "pgdn|04-page-down"
  "down|05-scrolled"
  "click 3|06-click"
  "ctrl+end|07-end"
  "pgup|08-page-up"
  "f2|09-details"
)
xkey() {
  case "$1" in
    f2) echo F2 ;; up) echo Up ;; down) echo Down ;; pgup) echo Prior ;; pgdn) echo Next ;;
    ctrl+home) echo ctrl+Home ;; ctrl+end) echo ctrl+End ;;
  esac
}

# Headless: the layout, then the picture and the row of every step.
open=$(printf '' | timeout 60 "$demo" --headless "$work/headless/layout")
set -- $open
[ "${1:-}" = open ] || { echo "the headless list did not open: $open"; exit 1; }
line_x=$2 line_y=$3 line_h=$4
point() { echo "$line_x $((line_y + ($1 - 1) * line_h))"; }
for step in "${steps[@]}"; do
  action=${step%|*} shot=${step#*|}
  case "$action" in
    "click "*) echo "click $(point "${action#click }")" ;;
    *) echo "key $action" ;;
  esac
  printf 'wait\nrow\nshot %s\n' "$work/headless/$shot.png"
done >"$work/headless/commands"
mkdir -p "$work/headless/company"
timeout 120 "$demo" --headless "$work/headless/company" <"$work/headless/commands" \
  >"$work/headless/said" 2>"$work/headless/demo.log" ||
  { echo "the headless run failed"; cat "$work/headless/demo.log"; exit 1; }
grep '^row ' "$work/headless/said" >"$work/headless/rows"
# The keys moved the list: the end shows other rows than the first, the click took a row.
h="$work/headless"
! cmp -s "$h/02-first-row.png" "$h/07-end.png" || { echo "Ctrl+End did not move the list"; exit 1; }
[ "$(sed -n 6p "$h/rows")" = "row 6 3" ] ||
  { echo "the click on line 3 did not take row 6: $(sed -n 6p "$h/rows")"; exit 1; }

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
mkdir -p "$dir/company"
start_demo 180 "$dir" "$demo" --sdl "$dir/company"
demo_window
n=0
for step in "${steps[@]}"; do
  action=${step%|*} shot=${step#*|} n=$((n + 1))
  case "$action" in
    "click "*)
      set -- $(point "${action#click }")
      xdotool mousemove --window "$win" "$1" "$2" click 1 ;;
    *) xdotool key --delay 30 "$(xkey "$action")" ;;
  esac
  printf 'wait\nrow\nsay %s\n' "$n" >&7
  heard= row=
  while read -r -t 30 line <&8; do
    case "$line" in
      "row "*) row=$line ;;
      "$n") heard=1; break ;;
    esac
  done
  [ -n "$heard" ] || { echo "step $shot: the demo did not answer"; cat "$dir/demo.log"; exit 1; }
  want=$(sed -n "${n}p" "$work/headless/rows")
  [ "$row" = "$want" ] || { echo "step $shot: the list stands on $row, headless on $want"; exit 1; }
  window_shows "$work/headless/$shot.png" "$shot"
done
end_demo ordbatch_demo
echo "the real window showed every step of the list as headless: pictures in $work"
