#!/usr/bin/env bash
# The launch-screen sample in a real window: rptforms_demo on the SDL back-end under an Xvfb of
# the test's own. Ctrl-Tab to page 6, F7 fills the sample launch prompts, F5 opens the sample;
# Ctrl-Right, Ctrl-Up and Alt-Down typed with xdotool move its current prompt (patch and mask
# one column right and one row up, then the mask alone one row down), Esc ends it. The same
# steps are first made headless; the X window must come to show the same pictures, and the
# form's patch and mask rows and columns must change as they did headless.
#   sample_window_test.sh RPTFORMS_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"
h="$work/headless" r="$work/real"
company="$work/company"

# The patch and mask places of every launch prompt, as the designer's form holds them.
places() {
  local p n
  for p in 105 106 110 111; do
    for n in 1 2 3 4; do echo "value $p $n"; done
  done
}

# Headless.
mkdir -p "$company"
{
  for i in 1 2 3 4 5; do echo "key 455"; echo "wait"; done
  echo "page"
  echo "key 317"
  echo "wait"
  places
  echo "key 315"
  echo "sample"
  echo "shot $h/01-sample.png"
  echo "key 452"
  echo "wait"
  echo "key 453"
  echo "wait"
  echo "key 466"
  echo "wait"
  echo "prompt"
  echo "field 9"
  echo "field 10"
  echo "field 14"
  echo "field 15"
  echo "shot $h/02-moved.png"
  echo "key 27"
  echo "ended"
  places
} >"$h/commands"
timeout 120 "$demo" --headless "$company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; cat "$h/said"; exit 1; }
grep -qx 'page 6' "$h/said" || { echo "headless, not on page 6:"; cat "$h/said"; exit 1; }
grep -q '^sample 3[3-6]$' "$h/said" || { echo "headless, no sample:"; cat "$h/said"; exit 1; }
grep '^value ' "$h/said" | head -16 >"$h/before"
grep '^value ' "$h/said" | tail -16 >"$h/after"
grep -qx 'value 106 1 292' "$h/before" || { echo "headless, no sample prompts:"; cat "$h/said"; exit 1; }
line=$(($(sed -n 's/^sample //p' "$h/said") - 32))
grep -qx "prompt $((line + 32))" "$h/said" || { echo "headless, the cursor left the prompt:"; cat "$h/said"; exit 1; }
# The moved prompt's patch: one column right, one row up; its mask one column right, its row
# back; the other prompts stay.
moved() {
  local p n v
  while read -r _ p n v; do
    if [ "$n" = "$line" ]; then
      case $p in 105) v=$((v - 1)) ;; 106 | 111) v=$((v + 1)) ;; esac
    fi
    echo "value $p $n $v"
  done <"$h/before"
}
moved >"$h/want"
diff "$h/want" "$h/after" || { echo "headless, the form's places did not move as asked"; exit 1; }
rm -rf "$company" && mkdir -p "$company"

open_window

# until_said TEXT COMMANDS...: asks again until the demo says TEXT (the keys reach it through
# the X server, later than the commands on its input).
until_said() {
  local want=$1 i
  shift
  for ((i = 0; i < 50; i++)); do
    tell wait "$@"
    grep -qx "$want" "$r/said-$step" && return 0
    sleep 0.2
  done
  echo "the window never said \"$want\":"; cat "$r/said-$step"; exit 1
}

for n in 2 3 4 5 6; do
  xdotool key --delay 30 ctrl+Tab
  until_said "page $n" page
done
xdotool key --delay 30 F7
until_said "value 106 1 292" "value 106 1"
xdotool key --delay 30 F5
tell sample
grep -qx "sample $((line + 32))" "$r/said-$step" || { echo "the window's sample differs:"; cat "$r/said-$step"; exit 1; }
same 01-sample

xdotool key --delay 60 ctrl+Right ctrl+Up alt+Down
until_said "$(grep '^field 14 ' "$h/said")" "field 14"
tell prompt "field 9" "field 10" "field 14" "field 15"
grep -qx "prompt $((line + 32))" "$r/said-$step" || { echo "the window's cursor left the prompt"; cat "$r/said-$step"; exit 1; }
diff <(grep '^field ' "$h/said") <(grep '^field ' "$r/said-$step") ||
  { echo "the window's sample prompt stands elsewhere than headless"; exit 1; }
same 02-moved

xdotool key --delay 30 Escape
tell ended
# Each command of places answers on a line of its own.
places_said=()
while read -r c; do places_said+=("$c"); done < <(places)
tell "${places_said[@]}"
grep '^value ' "$r/said-$step" >"$r/after"
diff "$h/after" "$r/after" || { echo "the window's form places differ from headless"; exit 1; }

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "rptforms_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "the real window's sample moved its prompt with the arrow keys, as headless: $work"
