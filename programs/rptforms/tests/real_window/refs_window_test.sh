#!/usr/bin/env bash
# Data lines in a real window: rptforms_demo on the SDL back-end under an Xvfb of the test's
# own. On the header items "titlebar" typed with xdotool and left becomes "TITLE BAR" with its
# mask; "$*" left opens the lookup window, whose file and field chosen with the keys go into the
# line, and leaving the line then fills its mask; on the body columns a field left fills the
# column's mask and title. The same steps are first made headless (the lists answered by row
# number); the X window must come to show the same pictures and the same texts per prompt.
#   refs_window_test.sh RPTFORMS_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"
h="$work/headless" r="$work/real"
company="$work/company"

# What each step reads back: the data, translation and mask lines of the header items, and the
# data, translation, mask and title of the first body column.
header_texts=("shown D1" "shown D1 2" "shown E1" "shown E1 2" "shown M1" "shown M1 2")
body_texts=("shown D2" "shown E2" "shown M2" "shown T1")

# Headless: where the inputs are.
mkdir -p "$company"
{
  echo "key 455"
  echo "wait"
  echo "where D1 1"
  echo "where D1 2"
  echo "key 455"
  echo "wait"
  echo "where D2 1"
} >"$h/where"
timeout 60 "$demo" --headless "$company" <"$h/where" >"$h/where-said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
read -r _ d1x d1y < <(grep '^where ' "$h/where-said" | sed -n 1p)
read -r _ d2x d2y < <(grep '^where ' "$h/where-said" | sed -n 2p)
read -r _ bx by < <(grep '^where ' "$h/where-said" | sed -n 3p)
rm -rf "$company" && mkdir -p "$company"
{
  echo "key 455"
  echo "wait"
  echo "click $d1x $d1y"
  echo 'type titlebar\t'
  echo "wait"
  echo "say step 1"
  for t in "${header_texts[@]}"; do echo "$t"; done
  echo "shot $h/01-titlebar.png"
  echo "click $d2x $d2y"
  # The lookup: the first file (CUSTOMER), its second field (CREDIT LIMIT).
  echo "answer 1"
  echo "answer 2"
  echo 'type $*\t'
  echo "wait"
  echo "say step 2"
  echo "prompt"
  for t in "${header_texts[@]}"; do echo "$t"; done
  echo 'type \t'
  echo "wait"
  echo "say step 3"
  for t in "${header_texts[@]}"; do echo "$t"; done
  echo "value 37 2"
  echo "shot $h/03-looked-up.png"
  echo "key 455"
  echo "wait"
  echo "click $bx $by"
  echo 'type BALANCE OF CUSTOMER\t'
  echo "wait"
  echo "say step 4"
  for t in "${body_texts[@]}"; do echo "$t"; done
  echo "value 42 1"
  echo "value 44 1"
  echo "shot $h/04-column.png"
} >"$h/commands"
timeout 120 "$demo" --headless "$company" <"$h/commands" >"$h/said" 2>>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
# The texts of a step as the headless run said them.
step_of() { awk -v s="step $1" '$0 == s {on = 1; next} /^step / {on = 0} on' "$h/said"; }
expect() {
  grep -qxF "$2" <(step_of "$1") || { echo "headless step $1 lacks \"$2\":"; step_of "$1"; exit 1; }
}
expect 1 "shown D1 TITLE BAR"
expect 1 "shown M1 TITLE BAR"
expect 2 "prompt 36"
expect 2 'shown D1 2 $CREDIT LIMIT OF CUSTOMER'
expect 3 "shown M1 2 #,###,###.##"
expect 3 'shown E1 2 $CREDIT LIMIT OF CUSTOMER$'
expect 4 "shown D2 BALANCE OF CUSTOMER"
expect 4 "shown M2 #,###,###.##"
expect 4 "shown T1 Balance"
expect 4 'shown E2 $BALANCE OF CUSTOMER$'
expect 4 'value 44 1 $BALANCE OF CUSTOMER$,CUSTOMER'
rm -rf "$company" && mkdir -p "$company"

open_window

# until_said N TEXT...: the window's step said every TEXT as headless step N did (the keys reach
# the demo through the X server, later than the commands on its input: asked again until then).
until_said() {
  local n=$1 i want ok
  shift
  for ((i = 0; i < 50; i++)); do
    tell wait "$@"
    ok=1
    while IFS= read -r want; do
      grep -qxF "$want" "$r/said-$step" || { ok=; break; }
    done < <(step_of "$n")
    [ -n "$ok" ] && return 0
    sleep 0.2
  done
  echo "the window's step $n differs from headless:"; diff <(step_of "$n") "$r/said-$step" || true
  exit 1
}
# pick_list KEYS...: waits for a list window (not the one gone before), types the keys into it
# and waits until it is gone.
gone=
pick_list() {
  local list i
  for ((i = 0; i < 50; i++)); do
    list=$(xdotool search --onlyvisible --name '^Pick list$' 2>/dev/null | grep -vxF "${gone:-none}" | head -1 || true)
    [ -n "$list" ] && break
    sleep 0.2
  done
  [ -n "$list" ] || { echo "no list window"; exit 1; }
  sleep 0.5
  xdotool windowfocus --sync "$list" || true
  xdotool key --delay 80 "$@"
  for ((i = 0; i < 50; i++)); do
    xdotool search --onlyvisible --name '^Pick list$' 2>/dev/null | grep -qx "$list" || {
      gone=$list
      return 0
    }
    sleep 0.2
  done
  echo "the list window stayed"; exit 1
}

xdotool key --delay 30 ctrl+Tab
until_page 2
xdotool mousemove --window "$win" "$d1x" "$d1y" click 1
xdotool type --delay 30 'titlebar'
xdotool key --delay 30 Tab
until_said 1 "${header_texts[@]}"
same 01-titlebar

xdotool mousemove --window "$win" "$d2x" "$d2y" click 1
xdotool type --delay 30 '$*'
xdotool key --delay 30 Tab
pick_list Return
pick_list Down Return
xdotool windowfocus --sync "$win" || true
until_said 2 prompt "${header_texts[@]}"
xdotool key --delay 30 Tab
until_said 3 "${header_texts[@]}" "value 37 2"
same 03-looked-up

xdotool key --delay 30 ctrl+Tab
until_page 3
xdotool mousemove --window "$win" "$bx" "$by" click 1
xdotool type --delay 30 'BALANCE OF CUSTOMER'
xdotool key --delay 30 Tab
until_said 4 "${body_texts[@]}" "value 42 1" "value 44 1"
same 04-column

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "rptforms_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "the real window showed the data lines' masks, titles and the looked-up field as headless: $work"
