#!/usr/bin/env bash
# The pick-list window in a real window: pick_list_demo on the SDL back-end under an Xvfb of
# the test's own, moved with the arrow keys and chosen with Enter (run "keys"), or clicked,
# scrolled with the wheel and chosen with a double click (run "mouse"), as a user would with
# xdotool. Each run is first made headless, the same steps queued into the window, taking a
# picture after each; then under Xvfb the X window is grabbed (xwd) after each step and must come
# to show that headless picture, and the row chosen must be the same.
#   pick_list_test.sh PICK_LIST_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool xwd
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work"

# The steps of a run: "ACTION|SHOT" lines; ACTION is a command of pick_list_demo with rows given
# as "row N" (the Nth row shown, from 0) in place of a point. The last step ends the list.
steps_keys=(
  "|01-open"
  "key down|02-down"
  "key down|03-down"
  "key pgdn|04-page-down"
  "key up|05-up"
  "key enter|"
)
expect_keys=5013
steps_mouse=(
  "|01-open"
  "click row 3|02-click"
  "wheel down|03-wheel"
  "click row 5|04-click"
  "double row 1|"
)
expect_mouse=5004

# The point of "row N": the middle of that row shown, over the name column.
point() { echo "150 $((row_top + $1 * row_height + row_height / 2))"; }
headless_command() {
  local action=$1
  case "$action" in
    "click row "* | "double row "*) set -- $action; echo "$1 $(point "$3")" ;;
    *) echo "$action" ;;
  esac
}

# Headless: the pictures of every step and the row chosen.
headless() {
  local name=$1 dir="$work/$1/headless"
  local -n steps=steps_$1
  mkdir -p "$dir"
  # The layout first, from a run that only opens and leaves.
  local open
  open=$(printf 'key esc\n' | timeout 60 "$demo" --headless)
  open=${open%%$'\n'*}
  set -- $open
  [ "${1:-}" = open ] || { echo "$name: the headless list did not open: $open"; return 1; }
  row_top=$4 row_height=$5
  local step action shot
  for step in "${steps[@]}"; do
    action=${step%|*} shot=${step#*|}
    [ -n "$action" ] && headless_command "$action"
    [ -n "$shot" ] && echo "shot $dir/$shot.png"
  done >"$dir/commands"
  timeout 60 "$demo" --headless <"$dir/commands" >"$dir/said" 2>"$dir/demo.log" ||
    { echo "$name: the headless run failed"; cat "$dir/demo.log"; return 1; }
}

start_xvfb "$work"
export DISPLAY=":$display"

# The same steps typed and clicked into the real window.
real() {
  local name=$1 dir="$work/$1/real" want="$work/$1/headless"
  local -n steps=steps_$1
  mkdir -p "$dir"
  mkfifo "$dir/in" "$dir/out"
  timeout 120 "$demo" --sdl <"$dir/in" >"$dir/out" 2>"$dir/demo.log" &
  demo_pid=$!
  exec 7>"$dir/in" 8<"$dir/out"
  local open
  read -r -t 20 open <&8 || { echo "$name: the window did not open"; cat "$dir/demo.log"; return 1; }
  set -- $open
  row_top=$4 row_height=$5
  local win
  win=$(xdotool search --sync --onlyvisible --name '^Names$' | head -1)
  [ -n "$win" ] || { echo "$name: no window"; return 1; }
  xdotool windowfocus --sync "$win" || true
  local step action shot tries
  for step in "${steps[@]}"; do
    action=${step%|*} shot=${step#*|}
    case "$action" in
      "") ;;
      "key "*) xdotool key --delay 30 "$(xkey "${action#key }")" ;;
      "click row "*) xdotool mousemove --window "$win" $(point "${action#click row }") click 1 ;;
      "double row "*)
        xdotool mousemove --window "$win" $(point "${action#double row }") click --repeat 2 --delay 60 1 ;;
      "wheel down") xdotool mousemove --window "$win" 150 100 click 5 ;;
      *) echo "$name: unknown step $action"; return 1 ;;
    esac
    [ -n "$shot" ] || continue
    tries=0
    until xwd -silent -id "$win" -out "$dir/$shot.xwd" &&
      "$compare" "$want/$shot.png" "$dir/$shot.xwd" "$dir/$shot-window.png" >"$dir/$shot.txt" 2>&1; do
      tries=$((tries + 1))
      if [ $tries -ge 25 ]; then
        echo "$name: step $shot: $(cat "$dir/$shot.txt")"
        return 1
      fi
      sleep 0.2
    done
  done
  exec 7>&-
  local said rc=0
  said=$(cat <&8) || true
  wait "$demo_pid" || rc=$?
  demo_pid=
  exec 8<&-
  [ $rc -eq 0 ] || { echo "$name: pick_list_demo ended with $rc"; cat "$dir/demo.log"; return 1; }
  echo "$said" >"$dir/said"
}
xkey() {
  case "$1" in
    up) echo Up ;; down) echo Down ;; pgup) echo Prior ;; pgdn) echo Next ;;
    home) echo Home ;; end) echo End ;; enter) echo Return ;; esc) echo Escape ;; *) echo "$1" ;;
  esac
}

faults=0
for run in keys mouse; do
  expect_var=expect_$run
  if ! headless $run || ! real $run; then
    faults=1
    continue
  fi
  for side in headless real; do
    chose=$(grep '^chose ' "$work/$run/$side/said" || true)
    if [ "$chose" != "chose ${!expect_var}" ]; then
      echo "$run ($side): \"$chose\", not the row ${!expect_var}"
      faults=1
    fi
  done
done
[ $faults -eq 0 ] && echo "the real window showed every step as headless: pictures in $work"
exit $faults
