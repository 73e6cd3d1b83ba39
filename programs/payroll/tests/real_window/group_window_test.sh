#!/usr/bin/env bash
# The list of the filed paychecks in a real window: payroll_demo on the SDL back-end under an
# Xvfb of the test's own, with the company's filed check 5001. On the blank check the user
# presses Shift+F4: the list of the filed checks comes up over the screen, and Enter takes its
# first row, which shows check 5001 from its journal entry. The step is first made headless, a
# picture and the screen's text; under Xvfb the X window is grabbed (xwd) and must come to show
# that picture, and its text read back must be the same.
#   group_window_test.sh PAYROLL_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"

need_tools Xvfb xdotool xwd
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
answer 1
group
wait
shot $h/01-chosen.png
text $h/01-chosen.txt
STEPS
timeout 120 "$demo" --headless "$h/company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
for want in "@: Select:" "NO: 5001" "# 1: Dana Fields" "GP 1: 1600.00" "NP: 1493.85"; do
  grep -qxF "$want" "$h/01-chosen.txt" ||
    { echo "headless, the chosen check does not show \"$want\":"; cat "$h/01-chosen.txt"; exit 1; }
done

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 180 "$dir" "$demo" --sdl "$dir/company"
read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^(Vanta|Payroll Check)$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true
printf 'wait\nsay 0\n' >&7
demo_said 0

# Shift+F4: the list comes up over the screen; Enter takes its first row.
pick_first shift+F4 "the checks"
printf 'wait\nsay 1\n' >&7
demo_said 1
window_same 01-chosen "$h"
end_demo payroll_demo
echo "the real window listed the filed checks and showed the row chosen, as headless: pictures in $work"
