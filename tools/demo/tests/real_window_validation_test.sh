#!/usr/bin/env bash
# What filing refuses, and what it cuts, said in the real window: vanta_host on the SDL back-end
# under an Xvfb of the test's own, typed into with xdotool, its messages shown in boxes on the
# window as a person at it gets them (the tour's `messages shown`). Each message must be read in
# the window's text (the tour's `text`) while its box is up; then Enter takes it down. The
# company's records are read back (`filed`) and the integrity check passes at the end.
#   real_window_validation_test.sh CASE DEMO_COMPANY VANTA_HOST WM_CLOSE SOURCES WORK
# CASE: empty (a customer and no line), no-item (a quantity without an item), stock and box-stock
# (more saws than there are, on the sales invoice and the box-packing invoice), order-stock (an
# order for more saws than there are, invoiced by order processing), long (a quantity longer than its prompt), card (a card charge with no
# processor), close (the window's close on an unsaved invoice).
set -euo pipefail
case_name=$1 builder=$2 host=$3 wm_close=$4 sources=$5 work=$6
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done
source "$(dirname "$0")/../../../testsupport/xvfb.sh"
host_setup xvfb "$work" shots
timeout 60 "$builder" "$sources" "$work/company" >/dev/null

mkfifo "$work/tour" "$work/said"
timeout 240 "$host" --sdl --user DEMO --tour "$work/tour" --shots "$work/shots" "$work/company" \
  >"$work/said" 2>"$work/host.log" &
host_pid=$!
exec 8<"$work/said" 7>"$work/tour"
cleanup() {
  exec 7>&- 8<&- 2>/dev/null || true
  kill "$host_pid" 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT

tell() { printf '%s\n' "$@" >&7; }
heard() {
  local line
  while read -r -t 60 line <&8; do [ "$line" = "$1" ] && return 0; done
  echo "the host did not get to \"$1\""; cat "$work/host.log"; exit 1
}
n=0
settle() { n=$((n + 1)); tell wait "say w$n"; heard "w$n"; }
key() { xdotool key --delay 40 "$@"; }
typed() { xdotool type --delay 40 "$1"; }
tabs() { local i; for ((i = 0; i < $1; i++)); do key Tab; done; }
# The window's text now, into shots/NAME.txt (read while a box may be up).
text() { tell "text $1" "say t-$1"; heard "t-$1"; shown="$work/shots/$1.txt"; }
# seen NAME TEXT: the window comes to show TEXT (a message's box is drawn on it) within 20 s.
seen() {
  local i
  for ((i = 0; i < 40; i++)); do
    text "$1-$i"
    grep -qF -- "$2" "$shown" && { cp "$shown" "$work/shots/$1.txt"; return 0; }
    sleep 0.5
  done
  tell "window $1-not-seen" "say p-$1"; heard "p-$1"
  echo "the window did not show \"$2\" (its picture: $work/shots/$1-not-seen.png); it showed:"
  cat "$shown"; exit 1
}
cell() {
  awk -v want="$1" '{ i = index($0, ": "); if (i && substr($0, 1, i - 1) == want) { print substr($0, i + 2); exit } }' "$shown"
}
# filed LINE...: the records read back as the tour's `filed` says, or the test fails.
filed() {
  tell "filed $*" "say f$n"; heard "f$n"
  if grep -qF ": filed: " "$work/host.log"; then grep -F ": filed: " "$work/host.log"; exit 1; fi
}

tell "station ACROBAT PATH = /bin/true" "messages shown" "open MENU"
win=$(DISPLAY=":$display" xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true
settle
# The sales invoice (the menu's twelfth line) on a new invoice, 1001.
# (The box-packing invoice, fifteen lines on, when a second argument says box.)
invoice() {
  tabs "$([ "${2:-}" = box ] && echo 15 || echo 11)"; key Return; tell follow; settle
  tabs 1; typed "$1"; tabs 14
}
case $case_name in
  empty)
    invoice ACME
    key F10
    seen refused "The invoice has no priced line: nothing was filed"
    key Return; settle
    filed invoice 1001 none
    ;;
  no-item)
    invoice ACME
    # No item: on past it to the quantities ordered and shipped.
    tabs 2; typed 2; tabs 1; typed 2; tabs 1; settle
    key F10
    seen refused "Line 1 has a quantity but no item"
    key Return; settle
    filed invoice 1001 none
    ;;
  stock | box-stock)
    # Eighteen saws on hand, fifty ordered: the quantity shipped is cut to the eighteen, on the
    # sales invoice and on the box-packing invoice alike.
    invoice RIVERS "$([ "$case_name" = box-stock ] && echo box)"
    typed SAW-24; tabs 2; typed 50; tabs 1
    seen short "Quantity Shipped will be adjusted"
    key Return; settle
    text cut
    [ "$(cell "QS 1")" = 18 ] || { echo "the saws shipped show \"$(cell "QS 1")\", not 18"; cat "$shown"; exit 1; }
    [ "$(cell "QO 1")" = 50 ] || { echo "the saws ordered show \"$(cell "QO 1")\", not 50"; exit 1; }
    total=$(cell GT)
    key F10; settle
    filed invoice 1001 SAW-24 18 total "$total"
    ;;
  order-stock)
    # A sales order for fifty saws (the menu's fourteenth line; the order keeps what it asks
    # for), then order processing three lines on: the row ships the eighteen there are, and its
    # invoice is filed so.
    tabs 13; key Return; tell follow; settle
    typed RIVERS; tabs 22; typed 50; tabs 2; typed SAW-24; key Return
    # The order may warn of the short stock; the warning is taken down.
    sleep 1.5
    text order-line
    if grep -qF "Insufficient quantity on hand" "$shown"; then key Return; fi
    settle
    key F10; settle
    key Escape; settle
    tabs 3; key Return; tell follow; settle
    tabs 5; typed RIVERS; tabs 1; key F5
    seen listed "Quantity Shipped will be adjusted"
    key Return; settle
    text list
    [ "$(cell "QO 1")" = 18 ] || { echo "the row's saws show \"$(cell "QO 1")\", not 18"; cat "$shown"; exit 1; }
    total=$(cell "IT 1")
    key F10
    seen file-now "File now"
    typed YES; key Return
    # What was not shipped stays open on the order, which says so.
    seen backordered "Sales Order contains backordered items"
    key Return; settle
    filed invoice 1001 SAW-24 18 total "$total"
    ;;
  long)
    # A line of its own (no item, no stock): freight, a quantity typed one digit too long, on a
    # cash sale (no credit limit to warn of).
    invoice CASH
    tabs 1; typed Freight; tabs 1; typed 999999999
    seen long "This number is too long"
    key Return; settle
    # The digits taken stay; at 2.40 the amount and the tax are worked out from them exactly.
    # On the unit price the status line says how its decimals are typed.
    tabs 2; settle
    text price
    [ "$(cell "#M")" = "Unit price: two decimals are implied: 1250 is 12.50; type 12. for 12.00" ] ||
      { echo "the status line says \"$(cell "#M")\" on the unit price"; exit 1; }
    typed 240; tabs 1; settle
    text kept
    for l in "QO 1" "QS 1"; do
      [ "$(cell "$l")" = 99999999 ] || { echo "$l shows \"$(cell "$l")\""; cat "$shown"; exit 1; }
    done
    [ "$(cell "AM 1")" = 239999997.60 ] && [ "$(cell TA)" = 17399999.83 ] &&
      [ "$(cell GT)" = 257399997.43 ] ||
      { echo "the amount, tax and total show $(cell "AM 1"), $(cell TA), $(cell GT)"; cat "$shown"; exit 1; }
    # Filed, the record holds the quantity typed and the exact total.
    key F10; settle
    filed invoice 1001 - 99999999 total 257399997.43
    ;;
  card)
    # The point of sale (the next line) with no card processor: the charge says so, and F10
    # does not file the sale as paid by card.
    tabs 12; key Return; tell follow; settle
    key Return; typed CASH; tabs 14; typed BOLT-10; tabs 2; typed 2; tabs 1; settle
    key ctrl+Next ctrl+Next; settle
    tabs 15; typed VISA; tabs 1; typed 4111111111111111; tabs 1; typed "TEST HOLDER"; tabs 1
    typed 1230; tabs 1; settle
    key ctrl+F1
    seen no-link "The card processor could not be reached"
    key Return; settle
    key F10
    seen not-paid "is a card payment that was not approved"
    key Return; settle
    filed invoice 1001 none
    ;;
  close)
    invoice ACME
    typed BOLT-10; tabs 2; typed 2; tabs 1; typed 2; tabs 1; settle
    # The window's close asks, as leaving the invoice does; Enter keeps the work.
    "$wm_close" "$win"
    seen asked "Abandon your changes"
    grep -qF "Enter or Esc = No" "$shown" || { echo "the box does not say Enter keeps the work"; exit 1; }
    key Return; heard kept; settle
    text kept
    [ "$(cell "IN 1")" = BOLT-10 ] || { echo "the invoice is gone after Enter"; cat "$shown"; exit 1; }
    # Closed again and answered Y: the screens end, nothing is filed.
    "$wm_close" "$win"
    seen asked-again "Abandon your changes"
    typed y
    heard closed
    filed invoice 1001 none
    ;;
  *) echo "no such case: $case_name"; exit 2 ;;
esac

tell "say end"; heard end
exec 7>&-
rc=0; wait "$host_pid" || rc=$?
host_pid=
if [ $rc -ne 0 ]; then echo "the host ended with $rc:"; cat "$work/host.log"; exit 1; fi
"$host" --check "$work/company" || { echo "the integrity check failed"; exit 1; }
echo "$case_name: the window said it, and the records hold what it said"
