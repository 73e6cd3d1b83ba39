#!/usr/bin/env bash
# The report designer saves a form in a real window: rptforms_demo on the SDL back-end under an
# Xvfb of the test's own, typed into with xdotool as a user types: a report title, a file name,
# then F10. The same steps are first made headless, a picture of the main window after each; the
# X window must come to show the same pictures, say "Report Form Is Saved.", and the form file
# read back must equal the golden one (the company's folder put in).
#   form_save_window_test.sh RPTFORMS_DEMO WINDOW_COMPARE GOLDEN WORK
set -euo pipefail
demo=$1 compare=$2 golden=$3 work=$4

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
