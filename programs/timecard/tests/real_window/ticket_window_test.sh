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

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
# Made once more when the minute turns during the run (the screen shows the time of day).
rerun_if_the_minute_turns "$@"

for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done

xvfb_pid= demo_pid=
cleanup() {
  exec 7>&- 2>/dev/null || true
  if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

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
timeout 120 "$demo" --headless "$h/company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
grep -qx 'asked yes' "$h/said" || { echo "headless, 13.00 hours asked no double-time question"; exit 1; }
grep '^shown ' "$h/said" >"$h/lines"
grep -qx 'shown UN 12.00|1.00|' "$h/lines" ||
  { echo "headless, the line did not split into 12.00 and 1.00:"; cat "$h/lines"; exit 1; }
grep -qx 'shown RT 20.00|40.00|' "$h/lines" ||
  { echo "headless, the double-time line is not at twice the rate:"; cat "$h/lines"; exit 1; }

start_xvfb "$work"
export DISPLAY=":$display"

mkfifo "$r/in" "$r/out"
timeout 180 "$demo" --sdl "$r/company" <"$r/in" >"$r/out" 2>"$r/demo.log" &
demo_pid=$!
exec 7>"$r/in" 8<"$r/out"
read -r -t 30 open <&8 || { echo "the window did not open"; cat "$r/demo.log"; exit 1; }
win=$(xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true
# Window points: the demo's are the main window's, whose client area the X window is.
set -- $open
wx=$2 wy=$3 wrt=$(($2 + $4))

# tell WORD...: the demo runs the commands, then says the step's number; its lines are kept.
step=0
tell() {
  step=$((step + 1))
  local c
  for c in "$@"; do printf '%s\n' "$c" >&7; done
  printf 'say %s\n' "$step" >&7
  heard=
  : >"$r/said-$step"
  while read -r -t 30 line <&8; do
    [ "$line" = "$step" ] && { heard=1; break; }
    echo "$line" >>"$r/said-$step"
  done
  [ -n "$heard" ] || { echo "step $step: the demo did not answer"; cat "$r/demo.log"; exit 1; }
}
# same SHOT: the X window comes to show the headless picture SHOT.
same() {
  local shot=$1 tries=0
  until xwd -silent -id "$win" -out "$r/$shot.xwd" &&
    "$compare" "$h/$shot.png" "$r/$shot.xwd" "$r/$shot-window.png" >"$r/$shot.txt" 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 25 ] || { echo "$shot: $(cat "$r/$shot.txt")"; exit 1; }
    sleep 0.2
  done
}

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
asked=
for ((i = 0; i < 100; i++)); do
  xwd -silent -id "$win" -out "$r/question.xwd"
  if ! "$compare" "$h/01-rate.png" "$r/question.xwd" "$r/question.png" >/dev/null 2>&1; then
    asked=1
    break
  fi
  sleep 0.2
done
[ -n "$asked" ] || { echo "13.00 hours brought no question into the window"; exit 1; }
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

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "timecard_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "the real window asked the double-time question and showed the split as headless: $work"
