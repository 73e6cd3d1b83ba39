#!/usr/bin/env bash
# The seed invoice's start in a real window: seedinv_start_demo on the SDL back-end under an
# Xvfb of the test's own, on a seed installation. "OBZ_SI", and the seed library's "SI" in its
# place, open with a new invoice: the next stored number, the work date, the terms and ship via
# of System Defaults and the default accounts, the window captioned "Sales Invoice". Each screen is first opened headless (a picture
# and the screen's text); under Xvfb the X window is grabbed (xwd) and must come to show that
# picture, and its text read back must be the same.
#   start_window_test.sh SEEDINV_START_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
screens=(OBZ_SI SI)
for screen in "${screens[@]}"; do
  h="$work/headless-$screen"
  mkdir -p "$h/company"
  printf 'shot %s/%s.png\ntext %s/%s.txt\n' "$h" "$screen" "$h" "$screen" >"$h/commands"
  timeout 120 "$demo" --headless "$h/company" "$screen" <"$h/commands" >"$h/said" \
    2>"$h/demo.log" || { echo "the headless run of $screen failed"; cat "$h/demo.log"; exit 1; }
  for line in "SI: S-1001" "DT: 12/28/2026" "TE: NET 30 DAYS" "SV: UPS GROUND" "TG: 2300" \
    "CC: 1000" "TN: 1200" "@: Add:"; do
    grep -qx "$line" "$h/$screen.txt" ||
      { echo "$screen does not show \"$line\":"; cat "$h/$screen.txt"; exit 1; }
  done
done

start_xvfb "$work"
export DISPLAY=":$display"

for screen in "${screens[@]}"; do
  dir="$work/real-$screen"
  mkdir -p "$dir/company"
  start_demo 180 "$dir" "$demo" --sdl "$dir/company" "$screen"
  # The window's caption is the new invoice's ("Sales Invoice"), which the host's window shows.
  read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
  win=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sales Invoice$' | head -1)
  [ -n "$win" ] || { echo "no window captioned Sales Invoice"; exit 1; }
  xdotool windowfocus --sync "$win" || true
  printf 'wait\nsay 1\n' >&7
  demo_said 1
  window_same "$screen" "$work/headless-$screen"
  end_demo seedinv_start_demo
done
echo "the real window showed OBZ_SI and the seed SI as headless: pictures in $work"
