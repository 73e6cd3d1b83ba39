#!/usr/bin/env bash
# A ticket with a job line filed in a real window: timecard_filing_demo on the SDL back-end under
# an Xvfb of the test's own, typed into with xdotool as a user types: the employee E100, the pay
# period, a line of 8 hours on 12/22/26 to the account 6000 and the job KITCHEN
# ("6000+KITCHEN"), then F10. The steps are first made headless, a picture and the screen's
# text after each; the X window must come to show the same pictures, its text read back must be
# the same, and the journal record, its entry and the job's list of tickets must read back as
# the filing leaves them.
#   filing_window_test.sh DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool xwd
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
type E100\\t
wait
type 12212026\\t
wait
type 12272026\\t
wait
click DT 1
wait
type 122226\\t
wait
click UN 1
wait
type 8.00\\t
wait
click GL 1
wait
type 6000+KITCHEN\\t
wait
clock
wait
shot $h/01-line.png
text $h/01-line.txt
file
wait
clock
wait
shot $h/02-filed.png
text $h/02-filed.txt
posted
STEPS
timeout 120 "$demo" --headless "$h/company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }

expect() {  # FILE LINE...: each line is what the file shows
  local file=$1 want
  shift
  for want in "$@"; do
    grep -qxF -- "$want" "$file" || { echo "$file does not show \"$want\":"; cat "$file"; exit 1; }
  done
}
# 8 hours at 20.00 cost 200.00 with the burden: 160.00 of labor, 40.00 of overhead.
posting=("ticket journal yes" "journal 1001" "description From timeticket dated:12/22/26"
  "entry 20000 1400 -16000 6000 -4000 5900" "job tickets 1")
expect "$h/01-line.txt" "NM: E100" "DT 1: 12/22/26" "UN 1: 8.00" "RT 1: 20.00" "TW: 160.00" \
  "@: Add:"
expect "$h/02-filed.txt" "NM:" "@: Add:"
expect "$h/said" "${posting[@]}"

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company"
demo_window

where() {  # LABEL LINE: the window point of a prompt's line, from the demo
  local answer
  printf 'where %s %s\n' "$1" "$2" >&7
  read -r -t 30 answer <&8 || { echo "the demo did not say where $1 is"; exit 1; }
  set -- $answer
  [ "$1" = at ] || { echo "where: $answer"; exit 1; }
  point="$2 $3"
}
step=0
settle() {  # the screen waits again and its clock is set; then says the step
  step=$((step + 1))
  printf 'wait\nclock\nwait\nsay step %s\n' "$step" >&7
  demo_said "step $step"
}
typed() {  # TEXT: typed, then Tab
  xdotool type --delay 40 "$1"
  xdotool key --delay 40 Tab
  printf 'wait\nsay typed\n' >&7
  demo_said typed
}
click_at() {  # LABEL LINE
  where "$1" "$2"
  xdotool mousemove --window "$win" $point click 1
  printf 'wait\nsay clicked\n' >&7
  demo_said clicked
}

typed E100
typed 12212026
typed 12272026
click_at DT 1
typed 122226
click_at UN 1
typed 8.00
click_at GL 1
typed 6000+KITCHEN
settle
window_same 01-line "$h"

xdotool key --delay 40 F10
printf 'wait\nsay filed\n' >&7
demo_said filed
settle
window_same 02-filed "$h"

# What the filing left, read back from the records.
printf 'posted\nsay read\n' >&7
real_said=()
while read -r -t 30 line <&8; do
  [ "$line" = read ] && break
  real_said+=("$line")
done
printf '%s\n' "${real_said[@]}" >"$dir/posted"
expect "$dir/posted" "${posting[@]}"

end_demo timecard_filing_demo
echo "the real window filed the ticket and posted its labor to the job as headless: $work"
