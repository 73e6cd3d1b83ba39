#!/usr/bin/env bash
# Selling seed on the seed company by hand in the real window: vanta_host on the SDL back-end
# under an Xvfb of the test's own, typed into with xdotool from the seed company's menu, beside
# the same steps headless; after each step the X window is grabbed and compared with the
# headless picture of that step, and what the screens show is read back as text against what
# was filed. The seed invoice S-1001 for GREENACRES, a counter sale: 20 bags of the lot L1 of
# CORN in "U", units of its package "50LB BAG", priced from the lot's breaks (1,000 pounds, 0.50
# a pound), drawn off the seed order SO-501 on the lines' orders page; 600 pounds of the lot S1
# of SOY priced from the price table PRICES.CSV; paid CASH and filed by the filing thread, which
# prints it; shown again with F3 and voided with F8. After each filing step both hosts read the
# records back (`filed seed invoice`): a record that differs fails the host, and so the test.
#   real_window_seed_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
# The seed company is made from DEMO_SOURCES' seed folder with the seed product library, the
# build's data/lib/seed beside the builder's tools/demo.
host_timeout=300
# The clock (@T, at 896,8 and 92 wide) is left out of the pictures compared: on a slow machine
# one host can show the next minute for longer than a step waits for the other to turn to it.
export WINDOW_COMPARE_IGNORE="894,6,96,24"
company_sources="$4/seed"
company_lib="$(cd "$(dirname "$1")/../../data/lib/seed" && pwd)"
source "$(dirname "$0")/real_window_lib.sh"
# is LABEL [LINE] WANT: the prompt shows WANT in the text last read.
is() {
  local want=${*: -1} got
  got=$(cell "${@:1:$#-1}")
  [ "$got" = "$want" ] || { echo "$(basename "$shown" .txt): $1 ${2:-} shows \"$got\", not \"$want\""; exit 1; }
}
# click_on LABEL LINE X Y: the headless host clicks the prompt's line (the tour's `click`), the
# window's mouse at X,Y of the window, the middle of that prompt's line (the invoice's screen
# stands at the window's top left).
click_on() {
  printf 'click %s %s\n' "$1" "$2" >&5
  xdotool mousemove --window "$win" "$3" "$4" click 1
}
# box_up NAME [BEFORE]: a question box has come up in the real window (its pale face is in the
# grab, kept as NAME.png), other than the box BEFORE (a grab kept so) when one was up before it.
box_up() {
  local name=$1 before=${2:+$work/real/shots/$2.png} grab="$work/real/shots/$1.xwd" i
  for ((i = 0; i < 150; i++)); do
    xwd -silent -id "$win" -out "$grab"
    "$compare" "$last" "$grab" "$work/real/shots/$name.png" >/dev/null 2>&1 || true
    if PYTHONPATH="$here" python3 - "$work/real/shots/$name.png" <<'PY'
import sys
import png_image
image = png_image.Image(sys.argv[1])
c = image.channels
face = bytes.fromhex('ffffe1')
n = sum(1 for row in image.rows() for x in range(0, len(row), c) if bytes(row[x:x + 3]) == face)
sys.exit(0 if n > 2000 else 1)
PY
    then
      [ -z "$before" ] || ! "$compare" "$before" "$grab" "$work/real/shots/$name-against.png" \
        >/dev/null 2>&1 && return 0
    fi
    sleep 0.2
  done
  echo "no question box came up in the window for $name"
  return 1
}

check seed-menu
text_of seed-menu
is SI 'Sales invoice: customer, lines, totals, filing'
# The menu's twelfth line, the seed invoice, on a new invoice.
tabs 11; key '\r' Return; tell follow; check seed-invoice
text_of seed-invoice
is '!' 'Seed Sales Invoice'; is SI S-1001

# The customer; the flag K (clicked: it is not on the Tab path) makes it a counter sale.
tabs 2; type_text GREENACRES; tabs 1; check seed-invoice-customer
click_on FL 1 426 146; type_text K; tabs 1; check seed-invoice-counter-sale
# The lot line: 20 ordered, 20 shipped, in "U": the bags of the lot's package.
click_on IN 1 110 200
type_text CORN.L1; tabs 1; type_text 20; tabs 1; type_text 20; tabs 1; type_text U; tabs 2
check seed-invoice-lot-line
text_of seed-invoice-lot-line
is NA GREENACRES; is IN 1 CORN.L1; is QS 1 20; is UM 1 U; is PK 1 '50LB BAG'
is UP 1 '25.0000'; is AM 1 '500.00'
# 600 pounds of SOY's lot S1, priced from the table: SOY 0.45 and its treatment INOC 0.03.
click_on IN 2 110 219
type_text SOY.S1; tabs 2; type_text 600; tabs 1; type_text L; tabs 2
check seed-invoice-typed
text_of seed-invoice-typed
is IN 2 SOY.S1; is QS 2 600; is UM 2 L; is PK 2 '60LB BAG'; is UP 2 '.4800'; is AM 2 '288.00'
is GT '843.16'
lines_are QS AM 'CORN.L1|20|500.00' 'SOY.S1|600|288.00'

# The second page, the lines' orders and tags: the CORN line's order SO-501.
key '\{ctrl-pgdn}' ctrl+Next; check seed-invoice-orders-page
click_on SO 1 87 200; type_text SO-501; tabs 1; check seed-invoice-order
text_of seed-invoice-order
is SO 1 SO-501; is SO 2 ''
# F10: a counter sale is paid, its pay type asked for first; CASH, back to the lines, filed.
key '\{f10}' F10; check seed-invoice-pay-type may-stay
type_text CASH; tabs 1; check seed-invoice-paid-cash
text_of seed-invoice-paid-cash
is BY CASH
key '\{ctrl-pgup}' ctrl+Prior; check seed-invoice-paid-lines
key '\{f10}' F10; check seed-invoice-filed
pdf_made vanta_pdf_00001.pdf
text_of seed-invoice-filed
is SI S-1002; no_lines IN QS AM
# The records: the lines, the entry balanced with 843.16 into cash, the lots' stock left, the
# order drawn down to 500 of its 1,500 pounds, the allocation, the accounts.
tell "filed seed invoice S-1001 line CORN.L1 20 U line SOY.S1 600 L total 843.16 balanced lot L1 1000 lot S1 600 order SO-501 500 allocation GREENACRES 1000 balance 1000 843.16 balance 4000 -788.00 balance 2100 -55.16"

# F3: the invoice filed, as its record has it.
key '\{f3}' F3; check seed-invoice-shown-again
text_of seed-invoice-shown-again
is SI S-1001; is NA GREENACRES; is PK 1 '50LB BAG'; is UP 1 '25.0000'; is UM 1 U
is UP 2 '.4800'; is UM 2 L; is GT '843.16'
lines_are QS AM 'CORN.L1|20|500.00' 'SOY.S1|600|288.00'

# F8: the paid invoice is asked about ("Document is paid ... Continue", y in the window's box),
# then "V = Void" chosen (v): its entry voided, the pounds back on the lots, the order and the
# allocation, and the next invoice comes up.
printf 'answer Y\n' >&5
printf 'answer V\n' >&5
key '\{f8}' F8
box_up paid-question
xdotool type --delay 30 y
box_up void-question paid-question
xdotool type --delay 30 v
check seed-invoice-voided
text_of seed-invoice-voided
is SI S-1002; no_lines IN QS AM
tell "filed seed invoice S-1001 line CORN.L1 20 U line SOY.S1 600 L voided lot L1 2000 lot S1 1200 order SO-501 1500 allocation GREENACRES 0 balance 1000 0 balance 4000 0 balance 2100 0"
# Esc leaves the new invoice, nothing typed on it: the menu again.
key '\e' Escape; tell wait; check seed-menu-again
finish

# Printed on filing: the customer, the lot line whole with its package, the total.
printed vanta_pdf_00001.pdf "Invoice S-1001" "Green Acres Farm" "Customer GREENACRES"
form=$(pdftotext -layout "$work/real/shots/vanta_pdf_00001.pdf" -)
for row in 'CORN\.L1 +50LB BAG Seed corn +20 +25\.00 +500\.00' \
  'SOY\.S1 +60LB BAG Soybean seed +600 +0\.48 +288\.00' 'Total +843\.16$'; do
  grep -qE -- "$row" <<<"$form" || { echo "no row /$row/ in:"; echo "$form"; exit 1; }
done
echo "the window typed, filed, printed, showed again and voided the seed invoice as headless: $work/real/shots"
