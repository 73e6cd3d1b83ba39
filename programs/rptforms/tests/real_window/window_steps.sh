# Sourced by the designer's real-window tests: rptforms_demo in its SDL window on an Xvfb of the
# test's own, driven through two pipes (commands in on descriptor 7, answers out on 8) while
# xdotool types into the window. The caller sets work, h and r (the headless and the real run's
# folders), company, demo and compare first.
source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"

# begin_window_test: the tools the test needs, and the demo and Xvfb stopped when it ends.
xvfb_pid= demo_pid=
begin_window_test() {
  local tool
  for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
  done
  trap window_test_cleanup EXIT
}
window_test_cleanup() {
  exec 7>&- 2>/dev/null || true
  if [ -n "$demo_pid" ]; then kill "$demo_pid" 2>/dev/null || true; wait "$demo_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}

# open_window: the Xvfb, the demo on it for company, its window (win) found and focused.
open_window() {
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
  local shot=$1 tries=0
  until xwd -silent -id "$win" -out "$r/$shot.xwd" &&
    "$compare" "$h/$shot.png" "$r/$shot.xwd" "$r/$shot-window.png" >"$r/$shot.txt" 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt 25 ] || { echo "$shot: $(cat "$r/$shot.txt")"; exit 1; }
    sleep 0.2
  done
}
# until_page N: the window comes to show page N of the designer.
until_page() {
  local i
  for ((i = 0; i < 50; i++)); do
    tell wait page
    grep -qx "page $1" "$r/said-$step" && return 0
    sleep 0.2
  done
  echo "the window did not come to page $1"; exit 1
}
