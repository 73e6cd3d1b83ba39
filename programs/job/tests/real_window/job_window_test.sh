#!/usr/bin/env bash
# A job typed and filed in a real window: job_demo on the SDL back-end under an Xvfb of the
# test's own, typed into with xdotool as a user types: the job number, a Tab, the title, Tabs to
# the customer and its ID; F10 files the job, and the number typed again reads the job back onto
# the screen. The steps are first made headless, a picture and the screen's text after each;
# under Xvfb the X window is grabbed (xwd) after each step and must come to show that picture,
# its text read back must be the same, and the job file must hold what was typed.
#   job_window_test.sh JOB_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

# The screen shows the time of day to the minute: the demo's clock command sets it to 09:00 and
# paints it after each reset, and showing a job keeps it.
source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool xwd
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"
tabs='\t\t\t\t\t\t\t'

cat >"$h/commands" <<STEPS
type J7\\tKitchen remodel${tabs}ACME\\t
wait
shot $h/01-typed.png
text $h/01-typed.txt
f10
wait
clock
wait
shot $h/02-filed.png
text $h/02-filed.txt
filed J7
type J7\\t
wait
shot $h/03-read-back.png
text $h/03-read-back.txt
STEPS
timeout 120 "$demo" --headless "$h/company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }

expect() {  # FILE LINE...: each line is what the screen text shows
  local file=$1 want
  shift
  for want in "$@"; do
    grep -qxF -- "$want" "$file" || { echo "$file does not show \"$want\":"; cat "$file"; exit 1; }
  done
}
# The screen text names each cell by its label ("NU: J7").
expect "$h/01-typed.txt" "NU: J7" "TI: Kitchen remodel" "OW: ACME" "OWN: Acme Builders" "@: Add:"
expect "$h/02-filed.txt" "NU: J8" "@: Add:"
grep -qxF "filed J7|Kitchen remodel|ACME" "$h/said" || { echo "not filed:"; cat "$h/said"; exit 1; }
expect "$h/03-read-back.txt" "NU: J7" "TI: Kitchen remodel" "OW: ACME" "OWN: Acme Builders" \
  "@: Select:"

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company"
read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(xdotool search --sync --onlyvisible --name '^(Vanta|Job.*)$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true

xdotool type --delay 40 "J7"; xdotool key --delay 40 Tab
xdotool type --delay 40 "Kitchen remodel"
for _ in 1 2 3 4 5 6 7; do xdotool key --delay 40 Tab; done
xdotool type --delay 40 "ACME"; xdotool key --delay 40 Tab
printf 'wait\nsay 1\n' >&7
demo_said 1
window_same 01-typed "$h"
xdotool key --delay 40 F10
printf 'wait\nclock\nwait\nsay 2\n' >&7
demo_said 2
window_same 02-filed "$h"
printf 'filed J7\n' >&7
demo_said "filed J7|Kitchen remodel|ACME"
xdotool type --delay 40 "J7"; xdotool key --delay 40 Tab
printf 'wait\nsay 3\n' >&7
demo_said 3
window_same 03-read-back "$h"
end_demo job_demo
echo "the real window filed the job typed and read it back as headless: pictures in $work"
