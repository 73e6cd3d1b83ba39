#!/usr/bin/env bash
# Questions answered in the real window: vanta_host on the SDL back-end under an Xvfb of the
# test's own, typed into with xdotool. A sales invoice is filed and voided: F8 puts the void's
# question up in a box over the invoice (the X window must come to differ from the invoice as it
# was) and V typed into the box voids it. Then a new invoice with a customer typed is left with
# Esc: "Abandon your changes" comes up in a box and Y typed there leaves it. Beside it the same
# steps run headless with the answers scripted; after each step the X window is grabbed (xwd) and
# compared with the headless main window's picture of that step.
#   real_window_question_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
set -euo pipefail
builder=$1 host=$2 compare=$3 sources=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
differ="$here/png_differ.py"

for tool in Xvfb xdotool xwd pdftotext; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done

xvfb_pid= real_pid= headless_pid=
cleanup() {
  exec 5>&- 6<&- 7>&- 8<&- 2>/dev/null || true
  for p in $real_pid $headless_pid $xvfb_pid; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work/real/shots" "$work/headless/shots" "$work/config"
# The PDF printer keeps its output file in the configuration folder: the test's own.
export XDG_CONFIG_HOME="$work/config"
timeout 60 "$builder" "$sources" "$work/real/company" >/dev/null
timeout 60 "$builder" "$sources" "$work/headless/company" >/dev/null

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=
read -r -t 20 display <"$work/display" || true
[ -n "$display" ] || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }

# Each host reads its tour from a pipe and says on another how far it has come.
for side in real headless; do mkfifo "$work/$side/tour" "$work/$side/said"; done
DISPLAY=":$display" timeout 280 "$host" --sdl --user DEMO --tour "$work/real/tour" \
  --shots "$work/real/shots" "$work/real/company" >"$work/real/said" 2>"$work/real/host.log" &
real_pid=$!
exec 8<"$work/real/said" 7>"$work/real/tour"
(unset DISPLAY; exec timeout 280 "$host" --headless --user DEMO --tour "$work/headless/tour" \
  --shots "$work/headless/shots" "$work/headless/company") >"$work/headless/said" \
  2>"$work/headless/host.log" &
headless_pid=$!
exec 6<"$work/headless/said" 5>"$work/headless/tour"

# tell LINES...: to both hosts; heard FD TEXT: until that host said TEXT.
tell() { printf '%s\n' "$@" >&7; printf '%s\n' "$@" >&5; }
heard() {
  local fd=$1 line
  while read -r -t 60 line <&"$fd"; do [ "$line" = "$2" ] && return 0; done
  echo "the host did not get to \"$2\""; cat "$work/real/host.log" "$work/headless/host.log"
  return 1
}
# The headless host takes the step's keys from its tour (`keys`); the real one from xdotool.
both_keys() {
  printf 'keys %s\n' "$1" >&5
  shift
  xdotool "$@"
}

step=0 last=
# After a step: the X window must come to show the headless main window of the same step, and
# that must have changed from the step before (unless the second argument is "may-stay").
check() {
  local what=$1 stay=${2:-} tries=0 name png
  step=$((step + 1))
  name="$(printf '%02d' $step)-$what"
  png="$work/headless/shots/$name"
  while :; do
    tries=$((tries + 1))
    tell wait "say $step.$tries"
    printf '%s\n' "window $name" >&5
    printf '%s\n' "say $step.$tries-shot" >&5
    heard 8 "$step.$tries" || return 1
    heard 6 "$step.$tries" || return 1
    heard 6 "$step.$tries-shot" || return 1
    xwd -silent -id "$win" -out "$work/real/shots/$name.xwd"
    if "$compare" "$png.png" "$work/real/shots/$name.xwd" "$work/real/shots/$name.png" \
      >"$work/real/shots/$name.txt" 2>&1 &&
      { [ -z "$last" ] || [ -n "$stay" ] || python3 "$differ" "$last" "$png.png" >/dev/null 2>&1; }; then
      last="$png.png"
      return 0
    fi
    if [ $tries -ge 25 ]; then
      echo "step $step ($what): $(cat "$work/real/shots/$name.txt")"
      [ -n "$last" ] && [ -z "$stay" ] && ! python3 "$differ" "$last" "$png.png" >/dev/null 2>&1 &&
        echo "step $step ($what): the picture did not change"
      return 1
    fi
    sleep 0.2
  done
}

# Both print into their shots folders, and nothing opens the PDF.
tell "station ACROBAT PATH = /bin/true" "setting FORMS DESTINATION = A P;Vanta PDF" \
  "setting PDF FOLDER = {shots}" "open MENU"
win=$(DISPLAY=":$display" xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
export DISPLAY=":$display"
xdotool windowfocus --sync "$win" || true
key() { both_keys "$1" key --delay 30 "${@:2}"; }
type_text() { both_keys "$1" type --delay 30 "$1"; }
tabs() { local k=() t='' i; for ((i = 0; i < $1; i++)); do k+=(Tab); t+='\t'; done; key "$t" "${k[@]}"; }

# The real window's question box comes up after a key: the X window comes to differ from the
# headless picture of the step before (the screen as it was), and its grab is kept as NAME.png.
asked() {
  local name=$1 i
  for ((i = 0; i < 100; i++)); do
    xwd -silent -id "$win" -out "$work/real/shots/$name.xwd"
    "$compare" "$last" "$work/real/shots/$name.xwd" "$work/real/shots/$name.png" >/dev/null 2>&1 ||
      return 0
    sleep 0.2
  done
  echo "no question came up in the window for $name"
  return 1
}

check menu
# The sales invoice (menu line 12): two boxes of bolts for ACME, filed with F10, shown with F3.
tabs 11; key '\r' Return; tell follow; check invoice
tabs 1; type_text ACME; tabs 14; type_text BOLT-10; tabs 2; type_text 2; tabs 1; type_text 2
tabs 2; check invoice-priced
key '\{f10}' F10; check invoice-filed
key '\{f3}' F3; check invoice-stored
# F8 asks "V = Void, D = Delete, Q = Quit": V typed into the window's box voids the invoice, and
# F3 shows it again, voided, as headless.
printf 'answer V\n' >&5
key '\{f8}' F8
asked void-question
xdotool type --delay 30 v
tell wait
key '\{f3}' F3; check invoice-voided
# A new invoice (Esc leaves the stored one, F3's, as nothing was changed; Enter on the menu
# opens a new one) with a customer typed, then Esc: "Abandon your changes", answered Y in the
# window's box, and the menu comes back.
key '\e' Escape; tell wait; check menu-again
key '\r' Return; tell follow; check new-invoice
tabs 1; type_text RIVERS; tabs 1; check new-invoice-customer
printf 'answer Y\n' >&5
key '\e' Escape
asked abandon-question
xdotool type --delay 30 y
tell wait; check menu-after-abandon

tell "say end"
heard 8 end
heard 6 end
exec 7>&- 5>&-
rc=0
wait "$real_pid" || rc=$?
real_pid=
wait "$headless_pid" || rc=$?
headless_pid=
if [ $rc -ne 0 ]; then
  echo "a host ended with $rc"; cat "$work/real/host.log" "$work/headless/host.log"; exit 1
fi
# The window's host asked both questions (the log names each), and answered them from the box.
for q in "V = Void, D = Delete, Q = Quit" "Abandon your changes"; do
  grep -qF "$q" "$work/real/host.log" || { echo "the window's host did not ask \"$q\""; exit 1; }
done
echo "the window answered its questions as headless: pictures in $work/real/shots"
