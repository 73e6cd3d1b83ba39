#!/usr/bin/env bash
# From a quote to an invoice by hand in the real window, as docs/demo.md tells a new user: on the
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
host_timeout=380
source "$(dirname "$0")/real_window_lib.sh"
up_line() { key '\{up}' Up; }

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
pdf_made vanta_pdf_00001.pdf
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
pdf_made vanta_pdf_00002.pdf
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
asked question
xdotool type --delay 30 YES
xdotool key --delay 30 Return
check order-processing-invoiced
key '\e' Escape; tell wait; check menu-at-the-end

finish

printed vanta_pdf_00001.pdf "INVOICE" "Invoice 1001" "Customer ACME" "Acme Hardware" "BOLT-10" \
  "Hex bolt M10 x 50, box of 50" "44.85" "3.25" "48.10"
printed vanta_pdf_00002.pdf "INVOICE" "Invoice 1002" "Customer ACME" "CTN-12" "BOX 1" "GLOVE-L" \
  "26.00" "CTN-24" "BOX 2" "HAMMER" "39.98" "70.73" "5.13" "75.86"
printed vanta_pdf_00003.pdf "INVOICE" "Invoice 1003" "Customer ACME" "DRILL-18"
# The window's box asked the question and took the answer typed into it.
grep -qF "File now (YES/NO)" "$work/real/host.log" ||
  { echo "the window's host did not ask \"File now (YES/NO)\""; cat "$work/real/host.log"; exit 1; }
echo "the window showed every step as headless: pictures in $work/real/shots"
