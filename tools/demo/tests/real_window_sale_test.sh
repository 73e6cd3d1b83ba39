#!/usr/bin/env bash
# A sales invoice entered, filed and printed by hand in the real window: vanta_host on the SDL
# back-end under an Xvfb of the test's own, typed into with xdotool as a user would. Beside it the
# same steps run headless on a company made the same way, both hosts fed their tours line by
# line; after each step the X window is grabbed (xwd) and compared with the headless main
# window's picture of that step (the tour's `window`), which must also have changed from the
# step before. At the end the invoice filed in the window is in the PDF it printed.
#   real_window_sale_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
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
DISPLAY=":$display" timeout 240 "$host" --sdl --user DEMO --tour "$work/real/tour" \
  --shots "$work/real/shots" "$work/real/company" >"$work/real/said" 2>"$work/real/host.log" &
real_pid=$!
exec 8<"$work/real/said" 7>"$work/real/tour"
(unset DISPLAY; exec timeout 240 "$host" --headless --user DEMO --tour "$work/headless/tour" \
  --shots "$work/headless/shots" "$work/headless/company") >"$work/headless/said" \
  2>"$work/headless/host.log" &
headless_pid=$!
exec 6<"$work/headless/said" 5>"$work/headless/tour"

# tell LINES...: to both hosts; heard FD TEXT: until that host said TEXT.
tell() { printf '%s\n' "$@" >&7; printf '%s\n' "$@" >&5; }
heard() {
  local fd=$1 line
  while read -r -t 30 line <&"$fd"; do [ "$line" = "$2" ] && return 0; done
  echo "the host did not get to \"$2\""; cat "$work/real/host.log" "$work/headless/host.log"
  return 1
}
# The headless host takes the step's keys from its tour (`keys`); the real one from xdotool.
both_keys() {
  printf 'keys %s\n' "$1" >&5
  shift
  xdotool "$@"
}

# pdf_made FILE: until FILE is there, not empty and no longer growing (30 s at most).
pdf_made() {
  local size=-1 now tries=0
  while [ $tries -lt 150 ]; do
    now=$(stat -c %s "$1" 2>/dev/null || echo 0)
    [ "$now" -gt 0 ] && [ "$now" = "$size" ] && return 0
    size=$now tries=$((tries + 1))
    sleep 0.2
  done
  echo "no PDF came: $1"; return 1
}
step=0 last=
# After a step: the X window must come to show the headless main window of the same step (a
# loaded machine may take some seconds to repaint it), and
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
    if [ $tries -ge 75 ]; then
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

check menu
# The menu's twelfth line opens the sales invoice on a new invoice.
tabs 11; key '\r' Return; tell follow; check invoice
# Tab to the customer; Tab on down the header into the first line: the item, priced from its
# record, two boxes ordered and shipped.
tabs 1; type_text ACME; check invoice-customer
tabs 14; type_text BOLT-10; check invoice-item
tabs 2; type_text 2; tabs 1; type_text 2; check invoice-quantities
tabs 2; check invoice-priced
# F10 files it and the next number comes up; F3 steps back to it; F9 prints its form, which
# leaves the invoice on the screen as it was.
key '\{f10}' F10; check invoice-filed
key '\{f3}' F3; check invoice-stored
key '\{f9}' F9; check invoice-printed may-stay
# As a user would, wait for the form to come out before going on.
pdf_made "$work/real/shots/vanta_pdf_00001.pdf"
# Esc leaves it: the menu again.
key '\e' Escape; tell wait; check menu-again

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

# The invoice printed from the window: the first of the new company, its customer, line, total.
pdfs=("$work"/real/shots/*.pdf)
[ -s "${pdfs[0]}" ] || { echo "the window's invoice printed no PDF"; exit 1; }
form=$(pdftotext -layout "${pdfs[0]}" -)
for want in "INVOICE" "Invoice 1001" "Customer ACME" "BOLT-10" "29.90" "32.07"; do
  grep -qF -- "$want" <<<"$form" || { echo "not in the printed invoice: $want"; exit 1; }
done
echo "the window showed every step as headless: pictures in $work/real/shots"
