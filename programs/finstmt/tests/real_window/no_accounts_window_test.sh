#!/usr/bin/env bash
# A statement whose form selects no account, run from a screen in a real window: findemo on the
# SDL back-end under an Xvfb of the test's own, typed into with xdotool as a user would. Leaving
# the form prompt runs fin_1 on a form whose lines name accounts the company does not have:
# "No G/L Accounts Selected." comes up in a box over the screen; Enter takes it down and the
# screen says the statement has no lines. The steps are first made headless (the box drawn there
# too), a picture and the screen's text after each; under Xvfb the X window is grabbed (xwd)
# after each step and must come to show that picture, and its text read back must be the same.
#   no_accounts_window_test.sh FINDEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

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
h="$work/headless"

# Headless: the same keys through the session, a picture and the text of each step.
cat >"$h/commands" <<STEPS
shot $h/01-open.png
text $h/01-open.txt
type INCOME\\t
boxed
shot $h/02-box.png
text $h/02-box.txt
key enter
wait
shot $h/03-answered.png
text $h/03-answered.txt
STEPS
timeout 120 "$demo" --headless "$h/company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
# The box says so, and once it is down the screen shows a statement without lines.
grep -qx "outside: No G/L Accounts Selected." "$h/02-box.txt" ||
  { echo "no message in the box:"; cat "$h/02-box.txt"; exit 1; }
grep -qx "RS: none" "$h/03-answered.txt" ||
  { echo "the screen does not say the statement has no lines:"; cat "$h/03-answered.txt"; exit 1; }
! grep -q "No G/L Accounts" "$h/03-answered.txt" || { echo "the box stayed up"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
mkfifo "$dir/in" "$dir/out"
timeout 180 "$demo" --sdl "$dir/company" <"$dir/in" >"$dir/out" 2>"$dir/demo.log" &
demo_pid=$!
exec 7>"$dir/in" 8<"$dir/out"
read -r -t 30 open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true

# heard TEXT: until the demo said TEXT.
heard() {
  local line
  while read -r -t 30 line <&8; do [ "$line" = "$1" ] && return 0; done
  echo "the demo did not say \"$1\""; cat "$dir/demo.log"; exit 1
}
# same SHOT: the X window comes to show the headless picture of the step, and the window's
# text read back is the headless text.
same() {
  local shot=$1 tries=0
  until xwd -silent -id "$win" -out "$dir/$shot.xwd" &&
    "$compare" "$h/$shot.png" "$dir/$shot.xwd" "$dir/$shot-window.png" >"$dir/$shot.cmp" 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 50 ] || { echo "step $shot: $(cat "$dir/$shot.cmp")"; exit 1; }
    sleep 0.2
  done
  printf 'text %s\nsay %s\n' "$dir/$shot.txt" "$shot" >&7
  heard "$shot"
  diff -u "$h/$shot.txt" "$dir/$shot.txt" || { echo "step $shot: the window's text differs"; exit 1; }
}

printf 'wait\nsay 1\n' >&7
heard 1
same 01-open
xdotool type --delay 40 "INCOME"; xdotool key --delay 40 Tab
printf 'boxed\n' >&7
heard boxed
same 02-box
xdotool key --delay 40 Return
printf 'wait\nsay 3\n' >&7
heard 3
same 03-answered
exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "findemo ended with $rc"; cat "$dir/demo.log"; exit 1; }
echo "the real window showed the statement message as headless: pictures in $work"
