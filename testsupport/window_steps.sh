# Sourced by the real-window tests that drive a fixture program step by step: the program in its
# SDL window on an Xvfb of the test's own, driven through two pipes (commands in on descriptor 7,
# answers out on 8) while xdotool types into the window. The caller sets work, h and r (the
# headless and the real run's folders), company, demo and compare first.
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# begin_window_test: the tools the test needs, and the demo and Xvfb stopped when it ends.
begin_window_test() {
  need_tools Xvfb xdotool xwd
  trap stop_demo EXIT
}

# open_window [TITLE]: the Xvfb, the demo on it for company (started in r, its first answer kept
# in open), its window (win, whose title matches the pattern TITLE, '^Vanta$' unless given) found
# and focused.
open_window() {
  start_xvfb "$work"
  export DISPLAY=":$display"
  start_demo 180 "$r" "$demo" --sdl "$company"
  demo_window "$@"
  open=$demo_open
}

# run_headless COMPANY: the demo run headless for the company folder COMPANY on the commands of
# $h/commands, its answers kept in $h/said; the test ends when the run fails.
run_headless() {
  timeout 120 "$demo" --headless "$1" <"$h/commands" >"$h/said" 2>"$h/demo.log" ||
    { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
}

# tell COMMAND...: the commands given to the demo as the next step; what it says is kept in
# $r/said-STEP.
step=0
tell() {
  step=$((step + 1))
  local c line
  for c in "$@"; do printf '%s\n' "$c" >&7; done
  printf 'say %s\n' "$step" >&7
  heard=
  : >"$r/said-$step"
  while IFS= read -r -t 30 line <&8; do
    [ "$line" = "$step" ] && { heard=1; break; }
    echo "$line" >>"$r/said-$step"
  done
  [ -n "$heard" ] || { echo "step $step: the demo did not answer"; cat "$r/demo.log"; exit 1; }
}
# same SHOT: the X window comes to show the headless picture $h/SHOT.png (grabbed again until
# it does, five seconds at most).
same() {
  window_shows "$h/$1.png" "$1"
}
# box_over PICTURE WHAT: the X window comes to show something over the headless PICTURE that it
# showed (a question's box), twenty seconds at most; else the test ends: WHAT brought no question.
box_over() {
  local i
  for ((i = 0; i < 100; i++)); do
    xwd -silent -id "$win" -out "$r/question.xwd"
    "$compare" "$1" "$r/question.xwd" "$r/question.png" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  echo "$2 brought no question into the window"; exit 1
}
# pick_first KEY WHAT: KEY brings a list window up over the screen (twenty seconds at most; else
# the test ends: KEY brought no list of WHAT), Enter takes its first row, and once the list is
# gone the focus is back on the window win.
pick_first() {
  local before list i
  before=$(xdotool search --onlyvisible --name '.' 2>/dev/null || true)
  xdotool key --delay 40 "$1"
  list=
  for ((i = 0; i < 100; i++)); do
    list=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vxF "$before" | head -1 || true)
    [ -n "$list" ] && break
    sleep 0.2
  done
  [ -n "$list" ] || { echo "$1 brought no list of $2"; exit 1; }
  xdotool windowfocus --sync "$list" 2>/dev/null || true
  xdotool key --delay 40 Return
  for ((i = 0; i < 100; i++)); do
    xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$list" || break
    sleep 0.2
  done
  xdotool windowfocus --sync "$win" 2>/dev/null || true
}
# shows FILE LINE...: each LINE is a whole line of FILE (a screen's text, what the demo said).
shows() {
  local file=$1 want
  shift
  for want in "$@"; do
    grep -qxF -- "$want" "$file" || { echo "$file does not show \"$want\":"; cat "$file"; exit 1; }
  done
}
# until_page N: the window comes to show page N of the report designer (its demo answers `page`
# with the page shown).
until_page() {
  local i
  for ((i = 0; i < 50; i++)); do
    tell wait page
    grep -qx "page $1" "$r/said-$step" && return 0
    sleep 0.2
  done
  echo "the window did not come to page $1"; exit 1
}
