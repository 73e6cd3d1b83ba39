#!/usr/bin/env bash
# The report designer in a real window: rptforms_demo on the SDL back-end under an Xvfb of the
# test's own, typed into with xdotool as a user types: a report title, a file name, then Ctrl-Tab
# to the layout page. The same steps are first made headless, a picture of the main window
# after each; the X window must come to show the same pictures, the same texts and the same page.
#   designer_window_test.sh RPTFORMS_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"

begin_window_test

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"
h="$work/headless" r="$work/real"
# Both runs use a company of the same path: the screen shows the company's folder.
company="$work/company"

# Headless: where the prompts are, then the three steps.
mkdir -p "$company"
open=$(printf '' | timeout 60 "$demo" --headless "$company")
set -- $open
[ "${1:-}" = open ] || { echo "the headless screen did not open: $open"; exit 1; }
tx=$2 ty=$3 fx=$4 fy=$5
rm -rf "$company" && mkdir -p "$company"
{
  echo "click $tx $ty"
  echo 'type Monthly sales\t'
  echo "wait"
  echo "shot $h/01-title.png"
  echo "click $fx $fy"
  echo "answer Y"
  echo 'type monthly\t'
  echo "wait"
  echo "shown TI"
  echo "shown FN"
  echo "shot $h/02-name.png"
  echo "key 455"
  echo "wait"
  echo "page"
  echo "shot $h/03-layout.png"
} >"$h/commands"
timeout 120 "$demo" --headless "$company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
grep -qx 'shown TI Monthly sales' "$h/said" || { echo "headless, no title:"; cat "$h/said"; exit 1; }
grep -qx 'shown FN monthly' "$h/said" || { echo "headless, no file name:"; cat "$h/said"; exit 1; }
grep -qx 'page 2' "$h/said" || { echo "headless, Ctrl-Tab did not show page 2:"; cat "$h/said"; exit 1; }
rm -rf "$company" && mkdir -p "$company"

open_window
set -- $open
wtx=$2 wty=$3 wfx=$4 wfy=$5


xdotool mousemove --window "$win" "$wtx" "$wty" click 1
xdotool type --delay 30 'Monthly sales'
xdotool key --delay 30 Tab
tell wait
same 01-title

xdotool mousemove --window "$win" "$wfx" "$wfy" click 1
xdotool type --delay 30 'monthly'
xdotool key --delay 30 Tab
# No form has that name: the window asks whether to create it, "Y" is typed into its box.
asked=
for ((i = 0; i < 50; i++)); do
  tell asking
  grep -qx 'asking yes' "$r/said-$step" && { asked=1; break; }
  sleep 0.2
done
[ -n "$asked" ] || { echo "the window did not ask to create the form"; cat "$r/said-$step"; exit 1; }
xdotool type --delay 30 Y
answered=
for ((i = 0; i < 50; i++)); do
  tell "said File does not exist - Create it"
  grep -qx 'said yes' "$r/said-$step" && { answered=1; break; }
  sleep 0.2
done
[ -n "$answered" ] || { echo "the window's question was not answered"; exit 1; }
tell wait "shown TI" "shown FN"
grep '^shown ' "$r/said-$step" >"$r/texts"
grep '^shown ' "$h/said" >"$h/texts"
diff "$h/texts" "$r/texts" || { echo "the window shows other texts than headless"; exit 1; }
same 02-name

xdotool key --delay 30 ctrl+Tab
shown_page=
for ((i = 0; i < 50; i++)); do
  tell wait page
  grep -qx 'page 2' "$r/said-$step" && { shown_page=1; break; }
  sleep 0.2
done
[ -n "$shown_page" ] || { echo "Ctrl-Tab did not show page 2 in the window"; cat "$r/said-$step"; exit 1; }
same 03-layout

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "rptforms_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "the real window took the title, the file name and the page key as headless: $work"
