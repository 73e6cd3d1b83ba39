#!/usr/bin/env bash
# The product in a real window: vanta_host on the SDL back-end under an Xvfb of the test's own,
# typed into with xdotool as a user would (keys, Tab, arrows, PgDn, Ctrl+PgDn, Enter, mouse
# clicks). After each step the X window is grabbed (xwd) and compared with the picture the
# screens drew of the same state (the tour's `drawn`); the step must also have changed that
# picture. The same run
# with presenting switched off (VANTA_UI_NO_PRESENT) must fail: a window that is not kept up to
# date is seen. MODE "shown" makes the first run, "stale" the second: two tests that ctest runs
# side by side, each with its own Xvfb and WORK folder.
#   real_window_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK [shown|stale]
set -euo pipefail
builder=$1 host=$2 compare=$3 sources=$4 work=$5 mode=${6:-shown}
case "$mode" in shown | stale) ;; *) echo "unknown mode '$mode' (shown or stale)"; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
differ="$here/../../../tools/demo/tests/png_differ.py"

for tool in Xvfb xdotool xwd; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done

xvfb_pid= host_pid=
cleanup() {
  exec 7>&- 2>/dev/null || true
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work"
timeout 60 "$builder" "$sources" "$work/company" >/dev/null

source "$(dirname "${BASH_SOURCE[0]}")/../../../testsupport/xvfb.sh"
start_xvfb "$work"
export DISPLAY=":$display"

# One run of the steps; $1 names it, and the rest of the arguments are put in its environment.
# Exit 0 when every step's window matched what was drawn; 1 with the step that did not.
run() {
  local name=$1 dir="$work/$1"
  shift
  mkdir -p "$dir/shots"
  mkfifo "$dir/tour" "$dir/said"
  env "$@" timeout 120 "$host" --sdl --user DEMO --tour "$dir/tour" --shots "$dir/shots" "$work/company" \
    >"$dir/said" 2>"$dir/host.log" &
  host_pid=$!
  # In this order: the host's output is opened before it runs, and it then opens the tour.
  exec 8<"$dir/said" 7>"$dir/tour"
  local win= step=0 last=
  # The host's tour: lines it runs as they come; `say` tells how far it has come.
  tell() { printf '%s\n' "$@" >&7; }
  heard() {
    local line
    while read -r -t 20 line <&8; do [ "$line" = "$1" ] && return 0; done
    echo "$name: the host did not get to \"$1\""; cat "$dir/host.log"; return 1
  }
  # After a step: the window must come to show what was drawn, and that must have changed.
  # A second argument "may-stay": the step need not change the picture.
  check() {
    local what=$1 stay=${2:-} tries=0 png
    step=$((step + 1))
    png="$dir/shots/$(printf '%02d' $step)-$what"
    while :; do
      tries=$((tries + 1))
      tell wait "drawn ${png##*/}" "say $step.$tries"
      heard "$step.$tries" || return 1
      xwd -silent -id "$win" -out "$png.xwd"
      if "$compare" "$png.png" "$png.xwd" "$png-window.png" >"$png.txt" 2>&1 &&
        { [ -z "$last" ] || [ -n "$stay" ] || python3 "$differ" "$last" "$png.png" >/dev/null 2>&1; }; then
        last="$png.png"
        return 0
      fi
      if [ $tries -ge 25 ]; then
        echo "$name: step $step ($what): $(cat "$png.txt")"
        [ -n "$last" ] && [ -z "$stay" ] && ! python3 "$differ" "$last" "$png.png" >/dev/null 2>&1 &&
          echo "$name: step $step ($what): the drawn picture did not change"
        return 1
      fi
      sleep 0.2
    done
  }
  keys() { xdotool key --delay 30 "$@"; }
  typed() { xdotool type --delay 30 "$1"; }
  click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }

  tell "open MENU"
  win=$(xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
  [ -n "$win" ] || { echo "$name: no window"; return 1; }
  xdotool windowfocus --sync "$win" || true
  # The menu: Tab and the arrows move between its lines.
  check menu || return 1
  keys Tab; check menu-tab || return 1
  keys Up; check menu-up || return 1
  # Enter opens the paint demonstration; typing goes into each prompt in turn.
  keys Return; tell follow; check paint || return 1
  keys ctrl+a BackSpace; typed "ACME"; check paint-customer || return 1
  keys Tab; typed "061524"; check paint-date || return 1
  keys Tab; typed "12 Main St"; check paint-ship-to || return 1
  keys Tab; typed "BOLT"; check paint-item || return 1
  keys Tab; typed "Hex bolt"; check paint-description || return 1
  # Letters typed into the numeric Qty are refused; the digits and the keys after them land there.
  keys Tab; typed "ab12"; check paint-qty || return 1
  keys Tab; typed "1.50"; check paint-price || return 1
  keys Down; check paint-next-line || return 1
  keys Up; check paint-line-up || return 1
  # The grid's next page of lines, and back: with one line typed there is none, and the cursor
  # stays on the typed line.
  keys Next; check paint-lines-page-2 may-stay || return 1
  keys Prior; check paint-lines-page-1 may-stay || return 1
  # The screen's second page (its footer says Ctrl+PgDn) and back to the first.
  keys ctrl+Next; check paint-page-2 || return 1
  keys ctrl+Prior; check paint-page-1 || return 1
  click 150 63; check paint-click-customer || return 1
  keys Escape; tell wait; check menu-again || return 1
  # The step test: its prompts take what is typed; PgDn goes to its second page.
  keys Tab Return; tell follow; check step || return 1
  typed "ACME"; keys Tab; check step-customer || return 1
  typed "061524"; keys Tab; check step-date || return 1
  typed "BOLT"; keys Tab; check step-item || return 1
  keys Next; check step-lines-page-2 may-stay || return 1
  click 320 50; check step-click-date || return 1
  keys Escape; tell wait; check menu-again-2 || return 1
  # The sales invoice (the menu's twelfth line): a new invoice; Tab goes from the number to the
  # customer and on down the header into the first line. Its second page, and back; Esc asks
  # whether the changes may go.
  keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return; tell follow; check invoice || return 1
  keys Tab; typed "ACME"; check invoice-customer || return 1
  keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab; typed "BOLT-10"
  check invoice-item || return 1
  keys Tab; typed "Hex bolt"; check invoice-description || return 1
  keys Tab; typed "2"; check invoice-ordered || return 1
  keys ctrl+Next; check invoice-page-2 || return 1
  keys ctrl+Prior; check invoice-page-1 || return 1
  tell "answer Y"; keys Escape; tell wait; check menu-at-the-end || return 1
  tell "say end"
  heard end || return 1
  exec 7>&-
  wait "$host_pid"
  local rc=$?
  host_pid=
  exec 8<&-
  [ $rc -eq 0 ] || { echo "$name: vanta_host ended with $rc"; cat "$dir/host.log"; return 1; }
  return 0
}

faults=0
cleanup_host() {
  exec 7>&- 2>/dev/null || true
  exec 8<&- 2>/dev/null || true
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; fi
  host_pid=
}
if [ "$mode" = shown ]; then
  if run shown; then
    echo "the window showed every step: pictures in $work/shown/shots"
  else
    faults=1
  fi
  cleanup_host
  exit $faults
fi
# A window that is never presented goes stale: the same steps must see it.
if run stale VANTA_UI_NO_PRESENT=1 >"$work/stale.txt" 2>&1; then
  echo "with presenting switched off the window still matched every step: the test sees nothing"
  faults=1
elif ! grep -q "pixel(s) of the window differ" "$work/stale.txt"; then
  echo "with presenting switched off the run failed, but not on a stale window:"
  cat "$work/stale.txt"
  faults=1
fi
cleanup_host
exit $faults
