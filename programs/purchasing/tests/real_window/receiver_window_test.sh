#!/usr/bin/env bash
# The receiving screen in a real window: receiver_demo on the SDL back-end under an Xvfb of the
# test's own. The screen opens on a blank invoice: the next number 1040, the work date, the
# company's default terms in "TR", its payable account in "TN" and its freight account in "FC",
# and the window's title says what it is. The blank invoice is first drawn headless (a picture
# and the screen's text); under Xvfb the X window is grabbed (xwd) and must come to show that
# picture, and its text read back must be the same.
#   receiver_window_test.sh RECEIVER_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

# The demo sets the time of day the screen shows, so that both pictures agree.
source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless" r="$work/real"

cat >"$h/commands" <<STEPS
shot $h/01-blank.png
text $h/01-blank.txt
STEPS
run_headless "$h/company"
for cell in "PI: 1040" "DT: 12/28/2026" "@D: 12/28/2026" "DD: 01/27/2027" "TR: NET 30" \
  "TN: 2000" "FC: 5100" "SV: UPS" "@: Add:" "!: Receiving"; do
  grep -qxF -- "$cell" "$h/01-blank.txt" ||
    { echo "the blank invoice does not show \"$cell\":"; cat "$h/01-blank.txt"; exit 1; }
done

dir="$r" company="$r/company"
# The window's title is the caption the program set once the screen started.
open_window '^(Vanta|Purchase Invoice)$'
tell wait
title=$(xdotool getwindowname "$win")
[ "$title" = "Purchase Invoice" ] || { echo "the window's title is \"$title\""; exit 1; }
window_same 01-blank "$h"
end_demo receiver_demo
echo "the real window showed the blank receiving invoice as headless: pictures in $work"
