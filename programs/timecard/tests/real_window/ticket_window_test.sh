#!/usr/bin/env bash
# The overtime question of the time ticket in a real window: timecard_demo on the SDL back-end
# under an Xvfb of the test's own, typed into with xdotool as a user types: a rate of 20.00 on
# the first line, then 13.00 hours, which asks "Doubletime this date - make O/T line"; "y" typed
# into the question's box makes the double-time line. The same steps are first made headless
# (the question answered by the script), a picture of the main window and the lines the window
# shows after each; the X window must come to show the same pictures, and the same lines.
#   ticket_window_test.sh TIMECARD_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"

begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless" r="$work/real"
columns=(UN RT CD)

# Headless: where the lines are, then the two steps.
open=$(printf '' | timeout 60 "$demo" --headless "$work/headless/layout")
set -- $open
[ "${1:-}" = open ] || { echo "the headless screen did not open: $open"; exit 1; }
un_x=$2 un_y=$3 rt_x=$(($2 + $4))
{
  echo "click $rt_x $un_y"
  echo 'type 20.00\t'
  echo "wait"
  echo "shot $h/01-rate.png"
  echo "answer Y"
  echo "click $un_x $un_y"
  echo 'type 13.00\t'
  echo "wait"
  echo "asked Doubletime this date - make O/T line"
  for c in "${columns[@]}"; do echo "shown $c 3"; done
  echo "shot $h/02-split.png"
} >"$h/commands"
run_headless "$h/company"
grep -qx 'asked yes' "$h/said" || { echo "headless, 13.00 hours asked no double-time question"; exit 1; }
grep '^shown ' "$h/said" >"$h/lines"
grep -qx 'shown UN 12.00|1.00|' "$h/lines" ||
  { echo "headless, the line did not split into 12.00 and 1.00:"; cat "$h/lines"; exit 1; }
grep -qx 'shown RT 20.00|40.00|' "$h/lines" ||
  { echo "headless, the double-time line is not at twice the rate:"; cat "$h/lines"; exit 1; }

company="$r/company"
open_window
# Window points: the demo's are the main window's, whose client area the X window is.
set -- $open
wx=$2 wy=$3 wrt=$(($2 + $4))

# The rate typed into the first line.
xdotool mousemove --window "$win" "$wrt" "$wy" click 1
xdotool type --delay 30 '20.00'
xdotool key --delay 30 Tab
tell wait
same 01-rate

# 13.00 hours: the question's box comes up over the screen (the window no longer shows the
# screen as it was), "y" answers it.
xdotool mousemove --window "$win" "$wx" "$wy" click 1
xdotool type --delay 30 '13.00'
xdotool key --delay 30 Tab
box_over "$h/01-rate.png" "13.00 hours"
xdotool type --delay 30 y
# The screen waits in the box until the key reaches it: the lines are read until they show what
# the answer made, or the time is up.
cmds=(wait)
for c in "${columns[@]}"; do cmds+=("shown $c 3"); done
for ((i = 0; i < 50; i++)); do
  tell "${cmds[@]}"
  grep '^shown ' "$r/said-$step" >"$r/lines" || true
  cmp -s "$h/lines" "$r/lines" && break
  sleep 0.2
done
diff "$h/lines" "$r/lines" ||
  { echo "the window shows other lines than the headless screen after the answer"; exit 1; }
same 02-split

end_demo timecard_demo
echo "the real window asked the double-time question and showed the split as headless: $work"
