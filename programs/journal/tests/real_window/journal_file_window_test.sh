#!/usr/bin/env bash
# Filing a general-journal entry in a real window: journal_demo on the SDL back-end under an Xvfb
# of the test's own, an entry typed with xdotool as a user types it (an account, a debit of
# 100.00 and a description; a second account on the balancing line) and filed with F10. The
# steps are first made headless, a picture and the text of the lines after each; then under Xvfb
# the X window is grabbed (xwd) after each step and must come to show that picture, and what the
# window shows, read back per prompt and line, must be what the step brings: after F10 an empty
# screen proposing the next number. The filed entry and its transaction's lines are read back
# from the company after both runs.
#   journal_window_test.sh JOURNAL_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
# Made once more when the minute turns during the run (the screen shows the time of day).
rerun_if_the_minute_turns "$@"

for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done

xvfb_pid= demo_pid=
cleanup() {
  exec 7>&- 2>/dev/null || true
  if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"

# "KEYS|SHOT": the keys of a step (\t Tab, \r Enter; amounts are typed as the debit and credit
# columns take them, in cents), then the picture and the text once the screen waits again.
tabs='\t\t\t\t\t\t\t\t\t\t'
steps=(
  "${tabs}1000\t10000\r|01-first-line"
  "Rent\r|02-described"
  "2000\r|03-second-account"
  "\\F|04-filed"
)
# What the window must show after each step, cell by cell.
expect_01=("NO: 1001" "DR 1: 100.00" "CR 2: 100.00" "TD: 100.00" "TC: 100.00" "AC 1: 1000")
expect_02=("DS 1: Rent" "CR 2: 100.00")
expect_03=("AC 2: 2000" "CR 2: 100.00" "DR 1: 100.00" "@: Add:")
expect_04=("NO: 1002" "@: Add:" "AC 1: " "AC 2: " "DR 1: " "CR 2: " "DS 1: ")
# The entry filed, as its record and transaction keep it.
expect_entry=("NO: 1001" "DS 1: Rent" "DS 2: Rent" "line 1: 1000 10000" "line 2: 2000 -10000")

for step in "${steps[@]}"; do
  keys=${step%|*} shot=${step#*|}
  printf 'keys %s\nwait\nshot %s\ntext %s\n' "$keys" "$work/headless/$shot.png" \
    "$work/headless/$shot.txt"
done >"$work/headless/commands"
printf 'entry 1001 %s\n' "$work/headless/entry.txt" >>"$work/headless/commands"
timeout 120 "$demo" --headless "$work/headless/company" <"$work/headless/commands" \
  >"$work/headless/said" 2>"$work/headless/demo.log" ||
  { echo "the headless run failed"; cat "$work/headless/demo.log"; exit 1; }

check_text() {  # FILE SHOT: the cells the step must show
  local file=$1 name=$2 cell
  local -n want="expect_${name%%-*}"
  for cell in "${want[@]}"; do
    grep -qxF -- "$cell" "$file" || { echo "$name: the window does not show \"$cell\":"; cat "$file"; exit 1; }
  done
}
for step in "${steps[@]}"; do
  shot=${step#*|}
  check_text "$work/headless/$shot.txt" "$shot"
done
check_text "$work/headless/entry.txt" entry

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
mkfifo "$dir/in" "$dir/out"
timeout 180 "$demo" --sdl "$dir/company" <"$dir/in" >"$dir/out" 2>"$dir/demo.log" &
demo_pid=$!
exec 7>"$dir/in" 8<"$dir/out"
read -r -t 30 open <&8 || { echo "the window did not open"; cat "$dir/demo.log"; exit 1; }
# The window's title is the journal's caption once the screen has started.
win=$(timeout 30 xdotool search --sync --onlyvisible --name '^(Vanta|General Journal)$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true

# The keys of a step through xdotool: runs of characters typed, Tab and Enter as keys.
xtype() {
  local rest=$1 run
  while [ -n "$rest" ]; do
    case "$rest" in
      '\t'*) xdotool key --delay 30 Tab; rest=${rest:2} ;;
      '\r'*) xdotool key --delay 30 Return; rest=${rest:2} ;;
      '\F'*) xdotool key --delay 30 F10; rest=${rest:2} ;;
      *)
        run=${rest%%\\*}
        xdotool type --delay 30 "$run"
        rest=${rest:${#run}}
        ;;
    esac
  done
}

n=0
for step in "${steps[@]}"; do
  keys=${step%|*} shot=${step#*|} n=$((n + 1))
  xtype "$keys"
  printf 'wait\nsay %s\n' "$n" >&7
  heard=
  while read -r -t 30 line <&8; do
    [ "$line" = "$n" ] && { heard=1; break; }
  done
  [ -n "$heard" ] || { echo "step $shot: the demo did not answer"; cat "$dir/demo.log"; exit 1; }
  tries=0
  until xwd -silent -id "$win" -out "$dir/$shot.xwd" &&
    "$compare" "$work/headless/$shot.png" "$dir/$shot.xwd" "$dir/$shot-window.png" \
      >"$dir/$shot.cmp" 2>&1; do
    tries=$((tries + 1))
    if [ $tries -ge 25 ]; then
      echo "step $shot: $(cat "$dir/$shot.cmp")"
      exit 1
    fi
    sleep 0.2
  done
  printf 'text %s\nsay text%s\n' "$dir/$shot.txt" "$n" >&7
  heard=
  while read -r -t 30 line <&8; do
    [ "$line" = "text$n" ] && { heard=1; break; }
  done
  [ -n "$heard" ] || { echo "step $shot: no text came back"; cat "$dir/demo.log"; exit 1; }
  check_text "$dir/$shot.txt" "$shot"
  cmp -s "$work/headless/$shot.txt" "$dir/$shot.txt" ||
    { echo "step $shot: the window shows other text than headless:"; diff "$work/headless/$shot.txt" "$dir/$shot.txt" || true; exit 1; }
done
printf 'entry 1001 %s\nsay entry\n' "$dir/entry.txt" >&7
heard=
while read -r -t 30 line <&8; do
  [ "$line" = "entry" ] && { heard=1; break; }
done
[ -n "$heard" ] || { echo "the entry was not read back"; cat "$dir/demo.log"; exit 1; }
check_text "$dir/entry.txt" entry
exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "journal_demo ended with $rc"; cat "$dir/demo.log"; exit 1; }
echo "the real window filed the entry typed into it as headless: pictures in $work"
