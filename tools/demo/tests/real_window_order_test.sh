#!/usr/bin/env bash
# From a quote to an invoice by hand in the real window, as README.md tells a new user: on the
# demo company vanta_host runs on the SDL back-end under an Xvfb of the test's own and is typed
# into with xdotool; a quotation is made and filed, a sales order made from it and filed, and the
# order pulled into a sales invoice that is filed and printed. Beside it the same steps run
# headless on a company made the same way, both hosts fed their tours line by line; after each
# step the X window is grabbed (xwd) and compared with the headless main window's picture of
# that step (the tour's `window`), which must also have changed from the step before. At the end
# the invoice filed in the window is in the PDF it printed, with the order's customer and line.
# Then a box invoice of two boxes is packed, filed and printed the same way, and last order
# processing invoices what is left of ACME's orders once its question, in a box in the window,
# is answered YES typed there.
#   real_window_order_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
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
DISPLAY=":$display" timeout 380 "$host" --sdl --user DEMO --tour "$work/real/tour" \
  --shots "$work/real/shots" "$work/real/company" >"$work/real/said" 2>"$work/real/host.log" &
real_pid=$!
exec 8<"$work/real/said" 7>"$work/real/tour"
(unset DISPLAY; exec timeout 380 "$host" --headless --user DEMO --tour "$work/headless/tour" \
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
up_line() { key '\{up}' Up; }
# A printed form is written while the screen goes on: the next step waits until the window's
# host has written the whole PDF, as a user waits for the printer.
pdf_done() {
  local pdf="$work/real/shots/$1" i
  for ((i = 0; i < 150; i++)); do
    [ -s "$pdf" ] && pdftotext "$pdf" - >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "the window did not print $1"
  return 1
}

check menu
# The menu's fifteenth line opens the quotation on a new quotation, numbered 7002 (the demo has
# quotation 7001). Tab twice, past the date, to the customer.
tabs 14; check menu-on-the-quotation
key '\r' Return; tell follow; check quotation
tabs 2; type_text ACME; check quotation-customer
# Tab on down the header into the first line: three boxes of bolts, priced from the item.
tabs 12; type_text 3; tabs 1; type_text BOLT-10; tabs 1; check quotation-line
# F10 files it and a new quotation comes up; Esc leaves it.
key '\{f10}' F10; check quotation-filed
key '\e' Escape; tell wait; check menu-after-quotation
# The line above, the sales order: the customer, then Tab on to "From quote" and the quotation's
# number: the new order (5003) is made from it.
up_line; check menu-on-the-order
key '\r' Return; tell follow; check order
type_text ACME; check order-customer
tabs 14; type_text 7002; tabs 1; check order-from-quote
# F10 files the order; Esc leaves it.
key '\{f10}' F10; check order-filed
key '\e' Escape; tell wait; check menu-after-order
# Two lines up, the sales invoice (1001 on a new company): the customer, then Tab on to "Sales
# order" and the order's number: its lines come in, shipped in full.
up_line; up_line; check menu-on-the-invoice
key '\r' Return; tell follow; check invoice
tabs 1; type_text ACME; check invoice-customer
tabs 12; type_text 5003; tabs 1; check invoice-order-pulled
# F10 files it, F3 shows it again and F9 prints it, which leaves it on the screen as it was.
key '\{f10}' F10; check invoice-filed
key '\{f3}' F3; check invoice-stored
key '\{f9}' F9; check invoice-printed may-stay
pdf_done vanta_pdf_00001.pdf
key '\e' Escape; tell wait; check menu-after-invoice
# Four lines down, the box-packing invoice (1002): the customer, then Tab on into the first line's
# item. The small carton CTN-12 typed there opens box 1 and the cursor goes on to the next line:
# four pairs of gloves, ordered and shipped, go in it; Tab on from the line's last column to the
# next line. The large carton CTN-24 and two hammers make box 2. F10 files it; F3 shows it again
# and F9 prints it.
tabs 4; check menu-on-the-box-invoice
key '\r' Return; tell follow; check box-invoice
tabs 1; type_text ACME; tabs 14; type_text CTN-12; tabs 1; check box-invoice-box-1
type_text GLOVE-L; tabs 2; type_text 4; tabs 1; type_text 4; tabs 6; check box-invoice-items
type_text CTN-24; tabs 1; check box-invoice-box-2
type_text HAMMER; tabs 2; type_text 2; tabs 1; type_text 2; tabs 1; check box-invoice-hammers
key '\{f10}' F10; check box-invoice-filed
key '\{f3}' F3; check box-invoice-stored
key '\{f9}' F9; check box-invoice-printed may-stay
pdf_done vanta_pdf_00002.pdf
key '\e' Escape; tell wait; check menu-after-box-invoice
# Tab once, order processing (line 17), each invoice printed as it is filed (the setting "PIM"
# at 8). Tab 5 times to "Customer", ACME and Tab; F5 selects ACME's open orders: 5002, six of
# its ten drills open (5003 was shipped in full).
tell "setting PIM = 8"
tabs 1; check menu-on-order-processing
key '\r' Return; tell follow; check order-processing
tabs 5; type_text ACME; tabs 1; check order-processing-customer
key '\{f5}' F5; check order-processing-selected
# F10 asks "File now (YES/NO)". Headless the answer is scripted; in the window the question comes
# up in a box over the screen (the X window must come to differ from the screen as it was), and
# YES is typed into it and Enter pressed: one invoice, 1003.
printf 'answer YES\n' >&5
key '\{f10}' F10
asked=0
for ((i = 0; i < 100; i++)); do
  xwd -silent -id "$win" -out "$work/real/shots/question.xwd"
  if ! "$compare" "$last" "$work/real/shots/question.xwd" "$work/real/shots/question.png" \
    >/dev/null 2>&1; then
    asked=1
    break
  fi
  sleep 0.2
done
[ $asked -eq 1 ] || { echo "no question came up in the window after F10"; exit 1; }
xdotool type --delay 30 YES
xdotool key --delay 30 Return
check order-processing-invoiced
key '\e' Escape; tell wait; check menu-at-the-end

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

# The invoice printed from the window: the first of the new company, made from order 5003 of
# ACME, its line as the quotation priced it, the tax and the total.
# Then the box invoice: its two box lines and what each holds.
printed() {
  local pdf="$work/real/shots/$1" form want
  shift
  [ -s "$pdf" ] || { echo "the window printed no $pdf"; exit 1; }
  form=$(pdftotext -layout "$pdf" -)
  for want in "$@"; do
    grep -qF -- "$want" <<<"$form" || { echo "not in $pdf: $want"; exit 1; }
  done
}
printed vanta_pdf_00001.pdf "INVOICE" "Invoice 1001" "Customer ACME" "Acme Hardware" "BOLT-10" \
  "Hex bolt M10 x 50, box of 50" "44.85" "3.25" "48.10"
printed vanta_pdf_00002.pdf "INVOICE" "Invoice 1002" "Customer ACME" "CTN-12" "BOX 1" "GLOVE-L" \
  "26.00" "CTN-24" "BOX 2" "HAMMER" "39.98" "70.73" "5.13" "75.86"
printed vanta_pdf_00003.pdf "INVOICE" "Invoice 1003" "Customer ACME" "DRILL-18"
# The window's box asked the question and took the answer typed into it.
grep -qF "File now (YES/NO)" "$work/real/host.log" ||
  { echo "the window's host did not ask \"File now (YES/NO)\""; cat "$work/real/host.log"; exit 1; }
echo "the window showed every step as headless: pictures in $work/real/shots"
