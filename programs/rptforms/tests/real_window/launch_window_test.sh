#!/usr/bin/env bash
# Header items, a column title and two launch prompts typed and saved in a real window:
# rptforms_demo on the SDL back-end under an Xvfb of the test's own. A title and a file name are
# typed; on page 2 a centred text, a page number at column 60 and the title bar on row 3; on
# page 3 a body column with its title; Ctrl-Tab goes on to page 6, where the patch row, patch text, mask, default and
# prompt function of two launch prompts are typed with xdotool, then F10. The same steps are
# first made headless; the X window must come to show the same page 6 and, once typed, the same
# texts per prompt and line, and the header and launch routines of the form file read back must
# equal the golden ones.
#   launch_window_test.sh RPTFORMS_DEMO WINDOW_COMPARE GOLDEN WORK
set -euo pipefail
demo=$1 compare=$2 golden=$3 work=$4

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"

begin_window_test

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"
h="$work/headless" r="$work/real"
company="$work/company"

# The inputs typed on each page: page, label, line, text.
cells=("2 F2 1 1" "2 C1 1 C" "2 M1 1 Sales by region" "2 F2 2 2" "2 C1 2 60" "2 D1 2 _PAGE"
  "2 M1 2 Page ###" "2 F2 3 3" "2 C1 3 1" "2 D1 3 titlebar" "3 C6 1 1" "3 D2 1 2 * 3" "3 M2 1 ####" "3 T1 1 Count"
  "6 R3 1 2" "6 M4 1 Region:" "6 M5 1 ~~~~" '6 DF 1 "NORTH"' '6 PF 1 put_status("Region")'
  "6 R3 2 4" "6 M4 2 Amount:" "6 M5 2 ###" "6 DF 2 1 + 2" "6 PF 2 ")
# What the window shows of them, page by page once the page is typed: page, label [line].
texts=("2 F2" "2 F2 2" "2 F2 3" "2 C1" "2 C1 2" "2 C1 3" "2 D1 2" "2 D1 3" "2 M1" "2 M1 2"
  "3 C6" "3 D2" "3 M2" "3 T1"
  "6 R3" "6 R3 2" "6 M4" "6 M4 2" "6 M5" "6 M5 2" "6 DF" "6 DF 2" "6 PF")
# The reads of page P's texts.
reads_of() {
  local t
  for t in "${texts[@]}"; do [ "${t%% *}" != "$1" ] || echo "shown ${t#* }"; done
}
# The pages typed on, in order.
pages=(2 3 6)

# Headless: where the inputs are, page by page.
mkdir -p "$company"
{
  shown=1
  for c in "${cells[@]}"; do
    set -- $c
    while [ "$shown" -lt "$1" ]; do echo "key 455"; echo "wait"; shown=$((shown + 1)); done
    echo "where $2 $3"
  done
  echo "page"
} >"$h/where"
timeout 60 "$demo" --headless "$company" <"$h/where" >"$h/where-said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
set -- $(head -1 "$h/where-said")
[ "${1:-}" = open ] || { echo "the headless screen did not open"; cat "$h/where-said"; exit 1; }
tx=$2 ty=$3 fx=$4 fy=$5
grep -qx 'page 6' "$h/where-said" || { echo "headless, not on page 6:"; cat "$h/where-said"; exit 1; }
mapfile -t places < <(grep '^where ' "$h/where-said" | cut -d' ' -f2,3)
[ "${#places[@]}" = "${#cells[@]}" ] || { echo "headless, no places:"; cat "$h/where-said"; exit 1; }
# The page and the text of cell k.
page_of() { echo "${cells[$1]%% *}"; }
text_of() { local c=${cells[$1]}; c=${c#* }; c=${c#* }; echo "${c#* }"; }

rm -rf "$company" && mkdir -p "$company"
{
  echo "click $tx $ty"
  echo 'type Launch test\t'
  echo "wait"
  echo "click $fx $fy"
  echo "answer Y"
  echo 'type launch\t'
  echo "wait"
  shown=1
  for k in "${!cells[@]}"; do
    while [ "$shown" -lt "$(page_of "$k")" ]; do
      [ -z "$(reads_of "$shown")" ] ||
        { echo "say texts $shown"; reads_of "$shown"; echo "shot $h/typed-$shown.png"; }
      echo "key 455"
      echo "wait"
      shown=$((shown + 1))
      [ "$shown" != 6 ] || echo "shot $h/01-page6.png"
    done
    echo "click ${places[$k]}"
    echo "type $(text_of "$k")\\t"
    echo "wait"
  done
  echo "say texts $shown"
  reads_of "$shown"
  echo "say typed"
  echo "key 320"
  echo "wait"
  echo "said Report Form Is Saved."
  echo "dir"
} >"$h/commands"
timeout 120 "$demo" --headless "$company" <"$h/commands" >"$h/said" 2>>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; cat "$h/said"; exit 1; }
# The texts headless showed of page P.
texts_shown() { sed -n "/^texts $2\$/,/^\(texts\|typed\)/p" "$1" | grep '^shown '; }
for p in "${pages[@]}"; do texts_shown "$h/said" "$p" >"$h/texts-$p"; done
grep -qx 'shown M1 Sales by region' "$h/texts-2" && grep -qx 'shown T1 Count' "$h/texts-3" &&
  grep -qx 'shown M4 2 Amount:' "$h/texts-6" || { echo "headless, the prompts were not typed:"; cat "$h/said"; exit 1; }
grep -qx 'said yes' "$h/said" || { echo "headless, the form was not saved:"; cat "$h/said"; exit 1; }
# The header and launch routines of a form file: from the empty line before header: to the end.
routines() { awk '/^\{CODE    \} header:\r$/ {on = 1; print prev} on {print} {prev = $0}' "$1"; }
saved_in() { sed -n 's/^dir //p' "$1"; }
routines "$(saved_in "$h/said")/launch.R\$G" >"$h/routines.txt"
cmp "$golden" "$h/routines.txt" || { echo "headless, the header and launch routines differ from the golden ones"; diff "$golden" "$h/routines.txt" || true; exit 1; }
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
# The window comes to show page P's texts as headless did.
until_texts() {
  local i want
  mapfile -t want < <(reads_of "$1")
  [ "${#want[@]}" -gt 0 ] || return 0
  for ((i = 0; i < 50; i++)); do
    tell wait "${want[@]}"
    grep '^shown ' "$r/said-$step" >"$r/texts-$1" || true
    cmp -s "$h/texts-$1" "$r/texts-$1" && return 0
    sleep 0.2
  done
  echo "the window shows other texts on page $1 than headless"
  diff "$h/texts-$1" "$r/texts-$1" || true
  exit 1
}
shown=1
for k in "${!cells[@]}"; do
  while [ "$shown" -lt "$(page_of "$k")" ]; do
    # Page 3 is compared by its texts only: once typed, the window draws the right edge of the
    # Data column in white where headless draws it grey.
    [ -z "$(reads_of "$shown")" ] || until_texts "$shown"
    [ "$shown" != 2 ] || same typed-2
    xdotool key --delay 30 ctrl+Tab
    shown=$((shown + 1))
    until_page "$shown"
    [ "$shown" != 6 ] || same 01-page6
  done
  set -- ${places[$k]}
  xdotool mousemove --window "$win" "$1" "$2" click 1
  # A user points before typing: the window has looked at what lies under the mouse.
  sleep 0.5
  t=$(text_of "$k")
  [ -z "$t" ] || xdotool type --delay 30 "$t"
  xdotool key --delay 30 Tab
  tell wait
done
until_texts "$shown"

xdotool key --delay 30 F10
saved=
for ((i = 0; i < 50; i++)); do
  tell wait "said Report Form Is Saved." dir
  grep -qx 'said yes' "$r/said-$step" && { saved=1; break; }
  sleep 0.2
done
[ -n "$saved" ] || { echo "F10 did not save the form in the window"; cat "$r/said-$step"; exit 1; }
routines "$(saved_in "$r/said-$step")/launch.R\$G" >"$r/routines.txt"
cmp "$golden" "$r/routines.txt" || { echo "the header and launch routines saved in the window differ from the golden ones"; diff "$golden" "$r/routines.txt" || true; exit 1; }

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "rptforms_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "header items, a title and two launch prompts typed in the real window were saved with the golden routines: $work"
