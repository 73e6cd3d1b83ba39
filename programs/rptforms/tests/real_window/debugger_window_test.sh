#!/usr/bin/env bash
# The report-program viewer in a real window: dbg_demo (the designer on a form whose free-form
# code holds a faulty line, the user with the debugger's rights) on the SDL back-end under an
# Xvfb of the test's own. Alt+F10 typed with xdotool saves the form and opens the viewer; the
# marked row (its line number in the form file and its text) and the fault are read back from
# the window, Down moves the cursor a line, Esc closes the viewer. The same steps are first made
# headless: each picture of the X window must equal the headless one, and each text.
#   debugger_window_test.sh DBG_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"

begin_window_test

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"
h="$work/headless" r="$work/real"
# Both runs use a company of the same path: the viewer shows the form's path.
company="$work/company"
mkdir -p "$company"
{
  echo "key 368"
  echo "follow"
  echo "marked"
  echo "row"
  echo "shot $h/01-viewer.png"
  echo "key 303"
  echo "wait"
  echo "row"
  echo "shot $h/02-down.png"
  echo "key 27"
  echo "ended"
  echo "shot $h/03-closed.png"
} >"$h/commands"
timeout 120 "$demo" --headless "$company" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
grep -qx 'follow SCRIPTDBG' "$h/said" || { echo "headless, no viewer:"; cat "$h/said"; exit 1; }
# The faulty line is marked, once, with its number in the form file; the fault names that line.
form="$company/forms/faulty.R\$G"
number=$(grep -n 'x = = 1' "$form" | grep 'CODE' | cut -d: -f1)
[ -n "$number" ] || { echo "the form holds no faulty code line"; exit 1; }
[ "$(grep -c '^marked ' "$h/said")" = 1 ] || { echo "headless, not one mark:"; cat "$h/said"; exit 1; }
grep -qx "marked >|$number|x = = 1" "$h/said" || { echo "headless, the mark is not on line $number:"; cat "$h/said"; exit 1; }
grep -q "^fault Line $number, column " "$h/said" || { echo "headless, no fault text:"; cat "$h/said"; exit 1; }
grep -qx "row $number|x = = 1" "$h/said" || { echo "headless, the cursor is not on the marked line:"; cat "$h/said"; exit 1; }
rm -rf "$company" && mkdir -p "$company"

open_window

xdotool key --delay 30 alt+F10
tell follow marked row
grep -qx 'follow SCRIPTDBG' "$r/said-$step" || { echo "the window opened no viewer:"; cat "$r/said-$step"; exit 1; }
grep -E '^(marked|fault|row) ' "$h/said" | head -3 >"$h/texts-1"
grep -E '^(marked|fault|row) ' "$r/said-$step" >"$r/texts-1"
diff "$h/texts-1" "$r/texts-1" || { echo "the viewer's window shows other texts than headless"; exit 1; }
same 01-viewer

xdotool key --delay 30 Down
tell wait row
grep '^row ' "$h/said" | sed -n 2p >"$h/texts-2"
grep '^row ' "$r/said-$step" >"$r/texts-2"
diff "$h/texts-2" "$r/texts-2" || { echo "Down moved the window's cursor elsewhere than headless"; exit 1; }
same 02-down

xdotool key --delay 30 Escape
tell ended
same 03-closed

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "dbg_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "Alt+F10 in the real window showed the faulty line $number marked: $work"
