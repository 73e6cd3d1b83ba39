#!/usr/bin/env bash
# Filing a batch in a real window: paybatch_demo on the SDL back-end under an Xvfb of the test's
# own. The demo company's two employees are given their accounts; F4 makes the batch of their
# two paychecks; F10 asks "File now? ({YES}/{NO})" in a box over the screen, "YES" typed there
# and Enter file both paychecks, and a box says "These check numbers were assigned. Write them
# down." with the regular numbers 5001 to 5002; Enter takes it down over a new, empty batch.
# The steps are first made headless (the boxes drawn there too), a picture and the screen's
# text after each; under Xvfb the X window is grabbed (xwd) after each step and must come to
# show that picture, its text read back the same. The new batch shows the time of day, so the
# test runs alone and is made once more when the minute turns during it.
#   paybatch_file_window_test.sh PAYBATCH_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
payable
f4
wait
clock
shot $h/01-batch.png
text $h/01-batch.txt
f10
showing File now?
shot $h/02-asked.png
text $h/02-asked.txt
type YES
key enter
showing These check numbers were assigned
shot $h/03-numbers.png
text $h/03-numbers.txt
key enter
wait
clock
shot $h/04-new.png
text $h/04-new.txt
paid 5001
STEPS
run_headless "$h/company"
for want in "LE 1: Ann Baker" "LE 2: Carl Diaz" "BN: 1810.90"; do
  grep -qx "$want" "$h/01-batch.txt" || { echo "the batch does not show \"$want\":"; cat "$h/01-batch.txt"; exit 1; }
done
grep -q "^outside: File now? ($" "$h/02-asked.txt" || { echo "no question in the box:"; cat "$h/02-asked.txt"; exit 1; }
for want in "outside: These check numbers were assigned. Write them down." \
  "outside: Regular check numbers:" "outside: Starting: 5001          Ending: 5002"; do
  grep -qx "$want" "$h/03-numbers.txt" || { echo "the box does not show \"$want\":"; cat "$h/03-numbers.txt"; exit 1; }
done
# A new batch: the list empty, the box gone; both paychecks filed.
for want in "LE 1:" "LE 2:" "BN: .00"; do
  grep -qx "$want" "$h/04-new.txt" || { echo "the new batch does not show \"$want\":"; cat "$h/04-new.txt"; exit 1; }
done
grep -q "^!K: .*F10: file" "$h/04-new.txt" || { echo "the keys' line went"; exit 1; }
! grep -q "These check numbers" "$h/04-new.txt" || { echo "the box stayed up"; exit 1; }
grep -qx "paid 5001 5002" "$h/said" || { echo "headless filed: $(grep '^paid' "$h/said")"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window

tell payable wait
xdotool key --delay 40 F4
tell wait clock
window_same 01-batch "$h"
xdotool key --delay 40 F10
printf 'showing File now?\n' >&7
demo_said showing
window_same 02-asked "$h"
xdotool type --delay 40 YES
xdotool key --delay 40 Return
printf 'showing These check numbers were assigned\n' >&7
demo_said showing
window_same 03-numbers "$h"
xdotool key --delay 40 Return
tell wait clock
window_same 04-new "$h"
printf 'paid 5001\n' >&7
demo_said "paid 5001 5002"
echo "the real window filed the batch and said its check numbers, as headless: $work"
