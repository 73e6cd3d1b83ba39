#!/usr/bin/env bash
# The batch paycheck screen in a real window: paybatch_demo on the SDL back-end under an Xvfb of
# the test's own. The screen opens with the work date as check and pay end date, the next check
# number, the company's state and its cash account; F4 makes the batch of its two employees and
# the list shows a line per paycheck (gross, taxes, net) and the batch's net; Down, Up, Page
# Down, a click on a list line and the list's scroll thumb dragged down its track and back up
# move the highlight and open that line's paycheck below the list; F2 and 45 hours typed over a paycheck's 40 compute it again, its line's gross and net
# and the batch's net changing with it; with paychecks in the batch Esc asks
# "There are item lines" in a box over the screen: "n" typed keeps the screen and its work file,
# Esc and "y" then end it and the work file goes. The steps are first made headless (the box
# drawn there too), a picture and the screen's text after each; under Xvfb the X window is
# grabbed (xwd) after each step and must come to show that picture, its text read back the same.
#   paybatch_window_test.sh PAYBATCH_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company" "$work/spot"
h="$work/headless"

cat >"$h/commands" <<STEPS
shot $h/01-open.png
text $h/01-open.txt
f4
wait
clock
shot $h/02-batch.png
text $h/02-batch.txt
where
code 303
wait
where
shot $h/02-down.png
text $h/02-down.txt
code 302
wait
where
shot $h/02-up.png
text $h/02-up.txt
code 307
wait
where
shot $h/02-pgdn.png
text $h/02-pgdn.txt
spot 2
click SPOT2
wait
where
shot $h/02-click.png
text $h/02-click.txt
code 302
wait
where
shot $h/02-back.png
text $h/02-back.txt
DRAGDOWN
where
shot $h/02-thumb.png
text $h/02-thumb.txt
DRAGUP
where
shot $h/02-thumbup.png
text $h/02-thumbup.txt
code 312
wait
type 4500
key enter
wait
where
shot $h/02-edit.png
text $h/02-edit.txt
batch 2
key esc
boxed
shot $h/02-asked.png
text $h/02-asked.txt
type n
wait
shot $h/03-kept.png
text $h/03-kept.txt
gone
STEPS
# Where list line 2 lies in the window, for the click.
spot2=$(printf 'spot 2\n' | timeout 60 "$demo" --headless "$work/spot" | sed -n 's/^spot //p')
[ -n "$spot2" ] || { echo "no place of list line 2"; exit 1; }
sed -i "s/SPOT2/$spot2/" "$h/commands"
# Where the list bar's thumb stands with the batch made (at the top of its track, 130 pixels
# long for the batch's two paychecks): dragged half-way down it, the thumb shows the second.
thumb=$(printf 'f4\nwait\nthumb\n' | timeout 60 "$demo" --headless "$work/thumb" | sed -n 's/^thumb //p')
read -r tx ty _ <<<"$thumb"
[ -n "${ty:-}" ] || { echo "no place of the list's thumb"; exit 1; }
half=$((ty + 65))
# drag_steps FROM TO: the headless demo's commands of a drag from y FROM to y TO at x tx, the
# button pressed and let go there, in steps of 16 pixels.
drag_steps() {
  local y=$1 to=$2 step=16
  [ "$to" -lt "$y" ] && step=-16
  printf 'press %s %s\\nwait\\n' "$tx" "$y"
  while [ "$y" -ne "$to" ]; do
    y=$((y + step))
    [ $(((to - y) * step)) -lt 0 ] && y=$to
    printf 'drag %s %s\\nwait\\n' "$tx" "$y"
  done
  printf 'release %s %s\\nwait' "$tx" "$to"
}
sed -i -e "s/^DRAGDOWN\$/$(drag_steps "$ty" "$half")/" -e "s/^DRAGUP\$/$(drag_steps "$half" "$ty")/" \
  "$h/commands"
run_headless "$h/company"
# What the screen shows of the batch's header, per prompt.
for want in "CK: 12/28/2026" "PE: 12/28/2026" "NO: 5001" "ST: MN" "PF: W"; do
  grep -qx "$want" "$h/01-open.txt" || { echo "the screen does not show \"$want\":"; cat "$h/01-open.txt"; exit 1; }
done
grep -q "^CA: 1010" "$h/01-open.txt" || { echo "no cash account:"; cat "$h/01-open.txt"; exit 1; }
# F4: one list line per paycheck with its gross, taxes and net, and the batch's net.
for want in "LE 1: Ann Baker" "LG 1: 800.00" "LF 1: 53.08" "LS 1: 61.20" "LN 1: 646.86" \
  "LE 2: Carl Diaz" "LG 2: 1500.00" "LN 2: 1164.04" "BN: 1810.90"; do
  grep -qx "$want" "$h/02-batch.txt" || { echo "the list does not show \"$want\":"; cat "$h/02-batch.txt"; exit 1; }
done
# The highlight's way: image and list line after F4, Down, Up, Page Down and the click, and the
# paycheck opened below the list.
[ "$(grep '^at ' "$h/said" | tr '\n' ' ')" = "at 1 1 at 2 2 at 1 1 at 3 3 at 2 2 at 1 1 at 2 2 at 1 1 at 1 1 " ] ||
  { echo "the highlight went elsewhere: $(grep '^at ' "$h/said" | tr '\n' ' ')"; exit 1; }
for step in down:"Carl Diaz - Carl Diaz" up:"Ann Baker - Ann Baker" pgdn:"" click:"Carl Diaz - Carl Diaz" \
  thumb:"Carl Diaz - Carl Diaz" thumbup:"Ann Baker - Ann Baker"; do
  want="EM: ${step#*:}"
  grep -qx "${want% }" "$h/02-${step%%:*}.txt" ||
    { echo "step ${step%%:*}: the detail does not show \"$want\""; exit 1; }
done
# 45 hours typed over Ann Baker's 40 at 20.00: her paycheck is computed again, its gross and
# net on her list line and below the list, the batch's net with it; Carl Diaz's line as it was.
for want in "UN 1: 45.00" "DA 1: 900.00" "LG 1: 900.00" "LN 1: 721.54" "NT: 721.54" "TE: 900.00" \
  "LN 2: 1164.04" "BN: 1885.58"; do
  grep -qx "$want" "$h/02-edit.txt" || { echo "after the edit the screen does not show \"$want\":"; cat "$h/02-edit.txt"; exit 1; }
done
grep -q "There are item lines" "$h/02-asked.txt" || { echo "no question in the box:"; cat "$h/02-asked.txt"; exit 1; }
! grep -q "There are item lines" "$h/03-kept.txt" || { echo "the box stayed up"; exit 1; }
grep -qx kept "$h/said" || { echo "the work file went after \"n\""; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window

printf 'wait\nsay 1\n' >&7
demo_said 1
window_same 01-open "$h"
xdotool key --delay 40 F4
printf 'wait\nclock\nsay 1b\n' >&7
demo_said 1b
window_same 02-batch "$h"
real_step() {
  printf 'wait\nwhere\nsay %s\n' "$1" >&7
  local line at=
  while read -r -t 30 line <&8; do
    case "$line" in "at "*) at=$line ;; "$1") break ;; esac
  done
  [ "$at" = "$2" ] || { echo "step $1: the list stands $at, headless $2"; exit 1; }
  window_same "02-$1" "$h"
}
xdotool key --delay 40 Down
real_step down "at 2 2"
xdotool key --delay 40 Up
real_step up "at 1 1"
xdotool key --delay 40 Next
real_step pgdn "at 3 3"
set -- $spot2
xdotool mousemove --window "$win" "$1" "$2" click 1
real_step click "at 2 2"
xdotool key --delay 40 Up
real_step back "at 1 1"
# xdrag FROM TO: the thumb dragged with the left button from y FROM to y TO, 4 pixels a move.
xdrag() {
  local y=$1 to=$2 step=4
  [ "$to" -lt "$y" ] && step=-4
  xdotool mousemove --window "$win" "$tx" "$y" mousedown 1
  while [ "$y" -ne "$to" ]; do
    y=$((y + step))
    [ $(((to - y) * step)) -lt 0 ] && y=$to
    xdotool mousemove --window "$win" "$tx" "$y"
    sleep 0.02
  done
  xdotool mouseup 1
}
xdrag "$ty" "$half"
real_step thumb "at 2 2"
xdrag "$half" "$ty"
real_step thumbup "at 1 1"
xdotool key --delay 40 F2
printf 'wait\nsay 1c\n' >&7
demo_said 1c
xdotool type --delay 40 4500
xdotool key --delay 40 Return
real_step edit "at 1 1"
printf 'batch 2\nsay 2\n' >&7
demo_said 2
xdotool key --delay 40 Escape
printf 'boxed\n' >&7
demo_said boxed
window_same 02-asked "$h"
xdotool type --delay 40 n
printf 'wait\nsay 3\n' >&7
demo_said 3
window_same 03-kept "$h"
printf 'gone\n' >&7
demo_said kept
# Leaving now: asked again, "y" ends the screen and the work file goes with it.
xdotool key --delay 40 Escape
printf 'boxed\n' >&7
demo_said boxed
xdotool type --delay 40 y
for ((i = 0; i < 50; i++)); do
  printf 'gone\n' >&7
  read -r -t 30 said <&8 || break
  [ "$said" = gone ] && break
  sleep 0.2
done
[ "${said:-}" = gone ] || { echo "the work file stayed after \"y\""; exit 1; }
echo "the real window showed the batch's header and asked before leaving, as headless: $work"
