#!/usr/bin/env bash
# Two launch prompts typed and saved in a real window: rptforms_demo on the SDL back-end under
# an Xvfb of the test's own. A title and a file name are typed, Ctrl-Tab goes to page 6, the
# patch row, patch text, mask, default and prompt function of two launch prompts are typed with
# xdotool, then F10. The same steps are first made headless; the X window must come to show the
# same page and, once typed, the same texts per prompt and line, and the launch routines of the
# form file read back must equal the golden ones.
#   launch_window_test.sh RPTFORMS_DEMO WINDOW_COMPARE GOLDEN WORK
set -euo pipefail
demo=$1 compare=$2 golden=$3 work=$4

source "$(dirname "${BASH_SOURCE[0]}")/window_steps.sh"
# Made once more when the minute turns during the run (the screen shows the time of day).
rerun_if_the_minute_turns "$@"

begin_window_test

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"
h="$work/headless" r="$work/real"
company="$work/company"

# The inputs typed on page 6: label, line, text.
cells=("R3 1 2" "M4 1 Region:" "M5 1 ~~~~" 'DF 1 "NORTH"' 'PF 1 put_status("Region")'
  "R3 2 4" "M4 2 Amount:" "M5 2 ###" "DF 2 1 + 2" "PF 2 ")
# What the window shows of them afterwards.
texts=("shown R3" "shown R3 2" "shown M4" "shown M4 2" "shown M5" "shown M5 2" "shown DF"
  "shown DF 2" "shown PF")

# Headless: where the inputs are.
mkdir -p "$company"
{
  for i in 1 2 3 4 5; do echo "key 455"; echo "wait"; done
  echo "page"
  for c in "${cells[@]}"; do
    set -- $c
    echo "where $1 $2"
  done
} >"$h/where"
timeout 60 "$demo" --headless "$company" <"$h/where" >"$h/where-said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
set -- $(head -1 "$h/where-said")
[ "${1:-}" = open ] || { echo "the headless screen did not open"; cat "$h/where-said"; exit 1; }
tx=$2 ty=$3 fx=$4 fy=$5
grep -qx 'page 6' "$h/where-said" || { echo "headless, not on page 6:"; cat "$h/where-said"; exit 1; }
mapfile -t places < <(grep '^where ' "$h/where-said" | cut -d' ' -f2,3)
[ "${#places[@]}" = "${#cells[@]}" ] || { echo "headless, no places:"; cat "$h/where-said"; exit 1; }
# The text of cell k.
text_of() { local c=${cells[$1]}; c=${c#* }; echo "${c#* }"; }

rm -rf "$company" && mkdir -p "$company"
{
  echo "click $tx $ty"
  echo 'type Launch test\t'
  echo "wait"
  echo "click $fx $fy"
  echo "answer Y"
  echo 'type launch\t'
  echo "wait"
  for i in 1 2 3 4 5; do echo "key 455"; echo "wait"; done
  echo "shot $h/01-page6.png"
  for k in "${!cells[@]}"; do
    echo "click ${places[$k]}"
    echo "type $(text_of "$k")\\t"
    echo "wait"
  done
  echo "say typed"
  for t in "${texts[@]}"; do echo "$t"; done
  echo "key 320"
  echo "wait"
  echo "said Report Form Is Saved."
  echo "dir"
} >"$h/commands"
timeout 120 "$demo" --headless "$company" <"$h/commands" >"$h/said" 2>>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; cat "$h/said"; exit 1; }
sed -n '/^typed$/,/^said /p' "$h/said" | grep '^shown ' >"$h/texts"
grep -qx 'shown M4 2 Amount:' "$h/texts" || { echo "headless, the prompts were not typed:"; cat "$h/said"; exit 1; }
grep -qx 'said yes' "$h/said" || { echo "headless, the form was not saved:"; cat "$h/said"; exit 1; }
# The launch routines of a form file: from the empty line before build_screen: to the end.
routines() { awk '/^\{CODE    \} build_screen:\r$/ {on = 1; print prev} on {print} {prev = $0}' "$1"; }
saved_in() { sed -n 's/^dir //p' "$1"; }
routines "$(saved_in "$h/said")/launch.R\$G" >"$h/routines.txt"
cmp "$golden" "$h/routines.txt" || { echo "headless, the launch routines differ from the golden ones"; diff "$golden" "$h/routines.txt" || true; exit 1; }
rm -rf "$company" && mkdir -p "$company"

open_window

xdotool mousemove --window "$win" "$tx" "$ty" click 1
xdotool type --delay 30 'Launch test'
xdotool key --delay 30 Tab
tell wait
xdotool mousemove --window "$win" "$fx" "$fy" click 1
xdotool type --delay 30 'launch'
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
for ((i = 0; i < 50; i++)); do
  tell asking
  grep -qx 'asking no' "$r/said-$step" && break
  sleep 0.2
done
tell wait
for p in 2 3 4 5 6; do
  xdotool key --delay 30 ctrl+Tab
  until_page "$p"
done
same 01-page6
for k in "${!cells[@]}"; do
  set -- ${places[$k]}
  xdotool mousemove --window "$win" "$1" "$2" click 1
  t=$(text_of "$k")
  [ -z "$t" ] || xdotool type --delay 30 "$t"
  xdotool key --delay 30 Tab
  tell wait
done
ok=
for ((i = 0; i < 50; i++)); do
  tell wait "${texts[@]}"
  grep '^shown ' "$r/said-$step" >"$r/texts"
  cmp -s "$h/texts" "$r/texts" && { ok=1; break; }
  sleep 0.2
done
[ -n "$ok" ] || { echo "the window shows other texts than headless"; diff "$h/texts" "$r/texts" || true; exit 1; }

xdotool key --delay 30 F10
saved=
for ((i = 0; i < 50; i++)); do
  tell wait "said Report Form Is Saved." dir
  grep -qx 'said yes' "$r/said-$step" && { saved=1; break; }
  sleep 0.2
done
[ -n "$saved" ] || { echo "F10 did not save the form in the window"; cat "$r/said-$step"; exit 1; }
routines "$(saved_in "$r/said-$step")/launch.R\$G" >"$r/routines.txt"
cmp "$golden" "$r/routines.txt" || { echo "the launch routines saved in the window differ from the golden ones"; diff "$golden" "$r/routines.txt" || true; exit 1; }

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "rptforms_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "two launch prompts typed in the real window were saved with the golden routines: $work"
