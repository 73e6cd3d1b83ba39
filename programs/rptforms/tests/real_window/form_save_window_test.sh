#!/usr/bin/env bash
# The report designer saves a form in a real window: rptforms_demo on the SDL back-end under an
# Xvfb of the test's own, typed into with xdotool as a user types: a report title, a file name,
# then F10. The same steps are first made headless, a picture of the main window after each; the
# X window must come to show the same pictures, say "Report Form Is Saved.", and the form file
# read back must equal the golden one (the company's folder put in).
#   form_save_window_test.sh RPTFORMS_DEMO WINDOW_COMPARE GOLDEN WORK
set -euo pipefail
demo=$1 compare=$2 golden=$3 work=$4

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
  # A double quote typed into the title: F10 refuses the save with its message and writes
  # nothing; the title typed again without it is saved.
  echo "click $tx $ty"
  echo 'type Monthly "sales"\t'
  echo "wait"
  echo "answer N"
  echo "key 320"
  echo "wait"
  echo "said The Report Title holds a double quote"
  echo "shown TI"
  echo "shot $h/03-refused.png"
  echo "click $tx $ty"
  echo 'type Monthly sales\t'
  echo "wait"
  echo "key 320"
  echo "wait"
  echo "said Report Form Is Saved."
  echo "dir"
  echo "shot $h/04-saved.png"
} >"$h/commands"
timeout 120 "$demo" --headless "$company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
grep -qx 'shown TI Monthly sales' "$h/said" || { echo "headless, no title:"; cat "$h/said"; exit 1; }
grep -qx 'shown FN monthly' "$h/said" || { echo "headless, no file name:"; cat "$h/said"; exit 1; }
grep -qx 'shown TI Monthly "sales"' "$h/said" || { echo "headless, no quote in the title:"; cat "$h/said"; exit 1; }
[ "$(grep -cx 'said yes' "$h/said")" = 2 ] || { echo "headless, the quote was not refused or the form not saved:"; cat "$h/said"; exit 1; }
# The saved form equals the golden one, with the company's folder where it names the database.
saved_in() { sed -n 's/^dir //p' "$1"; }
expected="$work/expected.R\$G"
sed "s#@COMPANY@#$company#g" "$golden" >"$expected"
headless_dir=$(saved_in "$h/said")
cmp "$expected" "$headless_dir/monthly.R\$G" || { echo "headless, the form file differs from the golden one"; exit 1; }
rm -rf "$company" && mkdir -p "$company"

start_xvfb "$work"
export DISPLAY=":$display"

mkfifo "$r/in" "$r/out"
timeout 180 "$demo" --sdl "$company" <"$r/in" >"$r/out" 2>"$r/demo.log" &
demo_pid=$!
exec 7>"$r/in" 8<"$r/out"
read -r -t 30 open <&8 || { echo "the window did not open"; cat "$r/demo.log"; exit 1; }
win=$(xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true
set -- $open
wtx=$2 wty=$3 wfx=$4 wfy=$5

# tell COMMAND...: the demo runs the commands, then says the step's number; its lines are kept.
step=0
tell() {
  step=$((step + 1))
  local c
  for c in "$@"; do printf '%s\n' "$c" >&7; done
  printf 'say %s\n' "$step" >&7
  heard=
  : >"$r/said-$step"
  while read -r -t 30 line <&8; do
    [ "$line" = "$step" ] && { heard=1; break; }
    echo "$line" >>"$r/said-$step"
  done
  [ -n "$heard" ] || { echo "step $step: the demo did not answer"; cat "$r/demo.log"; exit 1; }
}
# same SHOT: the X window comes to show the headless picture SHOT.
same() {
  local shot=$1 tries=0
  until xwd -silent -id "$win" -out "$r/$shot.xwd" &&
    "$compare" "$h/$shot.png" "$r/$shot.xwd" "$r/$shot-window.png" >"$r/$shot.txt" 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 25 ] || { echo "$shot: $(cat "$r/$shot.txt")"; exit 1; }
    sleep 0.2
  done
}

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
grep '^shown ' "$h/said" | head -2 >"$h/texts"
diff "$h/texts" "$r/texts" || { echo "the window shows other texts than headless"; exit 1; }
same 02-name

# The title with a double quote: F10 shows the refusal, which is answered, and writes nothing.
xdotool mousemove --window "$win" "$wtx" "$wty" click 1
xdotool type --delay 30 'Monthly "sales"'
xdotool key --delay 30 Tab
tell wait
xdotool key --delay 30 F10
refused=
for ((i = 0; i < 50; i++)); do
  tell asking "said The Report Title holds a double quote"
  grep -qx 'said yes' "$r/said-$step" && { refused=1; break; }
  sleep 0.2
done
[ -n "$refused" ] || { echo "the window did not refuse the quote"; cat "$r/said-$step"; exit 1; }
# The message box waits for its answer.
if grep -qx 'asking yes' "$r/said-$step"; then
  xdotool type --delay 30 N
  for ((i = 0; i < 50; i++)); do
    tell asking
    grep -qx 'asking no' "$r/said-$step" && break
    sleep 0.2
  done
fi
tell wait "shown TI"
grep -qx 'shown TI Monthly "sales"' "$r/said-$step" || { echo "the window lost the title"; cat "$r/said-$step"; exit 1; }
same 03-refused
tell dir
refused_dir=$(saved_in "$r/said-$step")
[ ! -e "$refused_dir/monthly.R\$G" ] && [ ! -e "$refused_dir/monthly.S\$G" ] ||
  { echo "the refused save wrote a form file"; exit 1; }
xdotool mousemove --window "$win" "$wtx" "$wty" click 1
xdotool type --delay 30 'Monthly sales'
xdotool key --delay 30 Tab
tell wait

xdotool key --delay 30 F10
saved=
for ((i = 0; i < 50; i++)); do
  tell wait "said Report Form Is Saved." dir
  grep -qx 'said yes' "$r/said-$step" && { saved=1; break; }
  sleep 0.2
done
[ -n "$saved" ] || { echo "F10 did not save the form in the window"; cat "$r/said-$step"; exit 1; }
same 04-saved
real_dir=$(saved_in "$r/said-$step")
cmp "$expected" "$real_dir/monthly.R\$G" || { echo "the form saved in the window differs from the golden one"; exit 1; }
[ ! -e "$real_dir/monthly.S\$G" ] || { echo "the scratch file was left"; exit 1; }

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "rptforms_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "F10 in the real window saved the form as the golden one: $work"
