#!/usr/bin/env bash
# The layout page in a real window: rptforms_demo on the SDL back-end under an Xvfb of the
# test's own. Ctrl-Tab twice to the body columns, a column and its mask typed with xdotool:
# the layout page below repaints with the column's sample. The same steps are first made
# headless; the X window must come to show the same pictures and the same layout.
#   layout_window_test.sh RPTFORMS_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"
h="$work/headless" r="$work/real"
company="$work/company"

# Headless: the page keys, then where the column and mask inputs of page 3 are.
mkdir -p "$company"
{
  echo "key 455"
  echo "wait"
  echo "key 455"
  echo "wait"
  echo "page"
  echo "where C6 1"
  echo "where M2 1"
} >"$h/where"
timeout 60 "$demo" --headless "$company" <"$h/where" >"$h/where-said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
grep -qx 'page 3' "$h/where-said" || { echo "headless, not on page 3:"; cat "$h/where-said"; exit 1; }
read -r _ cx cy < <(grep '^where ' "$h/where-said" | sed -n 1p)
read -r _ mx my < <(grep '^where ' "$h/where-said" | sed -n 2p)
rm -rf "$company" && mkdir -p "$company"
{
  echo "key 455"
  echo "wait"
  echo "key 455"
  echo "wait"
  echo "shot $h/01-columns.png"
  echo "click $cx $cy"
  echo 'type 3\t'
  echo "wait"
  echo "click $mx $my"
  echo 'type ######\t'
  echo "wait"
  echo "layout"
  echo "shown M2"
  echo "shot $h/02-mask.png"
} >"$h/commands"
timeout 120 "$demo" --headless "$company" <"$h/commands" >"$h/said" 2>>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
grep -qx 'shown M2 ######' "$h/said" || { echo "headless, no mask:"; cat "$h/said"; exit 1; }
grep -qx 'layout 1 1' "$h/said" || { echo "headless, the layout was not painted:"; cat "$h/said"; exit 1; }
rm -rf "$company" && mkdir -p "$company"

open_window


xdotool key --delay 30 ctrl+Tab
until_page 2
xdotool key --delay 30 ctrl+Tab
until_page 3
same 01-columns

xdotool mousemove --window "$win" "$cx" "$cy" click 1
xdotool type --delay 30 '3'
xdotool key --delay 30 Tab
tell wait
xdotool mousemove --window "$win" "$mx" "$my" click 1
xdotool type --delay 30 '######'
xdotool key --delay 30 Tab
# The keys reach the demo through the X server, later than the commands on its input: ask again
# until the last of them has been read.
for ((i = 0; i < 50; i++)); do
  tell wait layout "shown M2"
  grep -qx 'shown M2 ######' "$r/said-$step" && break
  sleep 0.2
done
grep -qx 'shown M2 ######' "$r/said-$step" || { echo "the window shows no mask"; cat "$r/said-$step"; exit 1; }
grep -qx 'layout 1 1' "$r/said-$step" || { echo "the window's layout differs"; cat "$r/said-$step"; exit 1; }
same 02-mask

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "rptforms_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "the real window repainted the layout as the mask was typed, as headless: $work"
