#!/usr/bin/env bash
# Buying on the demo company by hand in the real window: vanta_host on the SDL back-end under an
# Xvfb of the test's own, typed into with xdotool from the main menu, beside the same steps
# headless; after each step the X window is grabbed and compared with the headless picture of
# that step, and what the screens show is read back as text against what was filed. A purchase
# order for four boxes of bolts from PIONEER (3001), received on the receiving screen (the order
# pulled in by its number, filed as invoice 8001), shown on the purchase invoice, its vendor's
# invoice number and freight typed, the freight spread, filed again and then filed paid; an accrual on
# the general journal with its reversing date (entry 101); a paycheck for the demo's employee,
# filed and printed (check 2001); bolts taken into the demo's job on the job journal (entry 701);
# a delivery charged to the job on a purchase invoice (8002), its cost in the job's work in
# progress and the invoice on the job's pages; the bolts billed from the job's billing page into
# a sales invoice (1001); the balance sheet printed.
#   real_window_purchase_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
host_timeout=440
source "$(dirname "$0")/real_window_lib.sh"
up_lines() { local i; for ((i = 0; i < $1; i++)); do key '\{up}' Up; done; }
# is LABEL [LINE] WANT: the prompt shows WANT in the text last read.
is() {
  local want=${*: -1} got
  got=$(cell "${@:1:$#-1}")
  [ "$got" = "$want" ] || { echo "$(basename "$shown" .txt): $1 ${2:-} shows \"$got\", not \"$want\""; exit 1; }
}

check menu
# The menu's line 28, the purchase order, on a new order: the vendor, then fourteen Tabs down
# into the first line, the quantity and the item.
tabs 27; key '\r' Return; tell follow; check purchase-order
type_text PIONEER; tabs 15; type_text 4; tabs 2; type_text BOLT-10; key '\r' Return
check purchase-order-typed
text_of purchase-order-typed
is PO 3001; is NM PIONEER; is TR NET30; is TA 2000; is IN 1 BOLT-10; is QO 1 4; is GT '32.80'
key '\{f10}' F10; check purchase-order-filed
text_of purchase-order-filed
is PO 3002
key '\e' Escape; tell wait; check menu-after-purchase-order

# Five lines up, receiving: the vendor, then the order's number pulls in its lines.
up_lines 5; key '\r' Return; tell follow; check receiving
tabs 1; type_text PIONEER; tabs 2; type_text 3001; key '\r' Return; check receiving-order-pulled
text_of receiving-order-pulled
is PI 8001; is PO 3001; is IN 1 BOLT-10; is QR 1 4; is AM 1 '32.80'; is TN 2000
key '\{f10}' F10; check receiving-filed
text_of receiving-filed
is PI 8002
key '\e' Escape; tell wait; check menu-after-receiving

# A line down, the purchase invoice: F3 steps back to the invoice receiving filed.
key '\{down}' Down; key '\r' Return; tell follow; check purchase-invoice
key '\{f3}' F3; check purchase-invoice-shown
text_of purchase-invoice-shown
is PI 8001; is NM PIONEER; is PO 3001; is IN 1 BOLT-10; is QR 1 4; is TT '32.80'
# The vendor's invoice number, the freight (in cents) past the line, spread by F6 over the
# bolts; filed again and shown again, then filed paid and shown by its number.
tabs 2; type_text V-5521; tabs 21; type_text 500; tabs 1; key '\{f6}' F6
check purchase-invoice-freight-spread
text_of purchase-invoice-freight-spread
is VI V-5521; is AD 1 '5.00'; is AM 1 '37.80'; is TT '37.80'
key '\{f10}' F10; check purchase-invoice-refiled
key '\{f3}' F3; check purchase-invoice-shown-again
tabs 26; type_text 3780; tabs 1; key '\{f10}' F10; check purchase-invoice-paid-filed
type_text 8001; tabs 1; check purchase-invoice-paid
text_of purchase-invoice-paid
is PI 8001; is VI V-5521; is AM 1 '37.80'; is TT '37.80'; is PD '37.80'
key '\e' Escape; tell wait; check menu-after-purchase-invoice

# Four lines up, the general journal on entry 101: an accrual reversed on the first of next year.
up_lines 4; key '\r' Return; tell follow; check general-journal
tabs 2; type_text 12302026; tabs 1; type_text 01012027; tabs 7; type_text 6000; tabs 1
type_text 250.00; tabs 2; type_text 'Utilities accrued'; key '\r' Return
type_text 2050; tabs 2; type_text 250.00; tabs 1; type_text 'Utilities accrued'; key '\r' Return
check general-journal-typed
text_of general-journal-typed
is NO 101; is RE 01/01/2027; is AC 1 6000; is DR 1 '250.00'; is AC 2 2050; is CR 2 '250.00'
key '\{f10}' F10; check general-journal-filed
text_of general-journal-filed
is NO 102
key '\e' Escape; tell wait; check menu-after-general-journal

# Six lines down, the paycheck: the employee E100 brings his hours, rate, pre-tax deduction and
# taxes; F10 files check 2001 and prints it (the company's "PIM" names the paychecks).
tabs 6; key '\r' Return; tell follow; check paycheck
type_text E100; key '\r' Return; check paycheck-computed
text_of paycheck-computed
is NO 2001; is NM E100; is ST WI; is UN 1 '80.00'; is GW '1480.00'; is BT 1 '74.00'
is FI '86.75'; is SI '63.27'; is NP '1142.76'
key '\{f10}' F10; check paycheck-filed
pdf_made vanta_pdf_00001.pdf
text_of paycheck-filed
is NO 2002
key '\e' Escape; tell wait; check menu-after-paycheck
printed vanta_pdf_00001.pdf "PAYCHECK" "Check 2001" "Dana Fields" "Employee E100" "1,480.00" \
  '$1,142.76'

# Four lines up, the job journal on entry 701: ten boxes of bolts into job 90, the account typed
# with the job after a "+"; the item brings its cost and its amount at price.
up_lines 4; key '\r' Return; tell follow; check job-journal
tabs 10; type_text 1200+90; tabs 4; type_text 10; tabs 1; type_text BOLT-10; tabs 1
check job-journal-typed
text_of job-journal-typed
is NO 701; is QU 1 10; is IN 1 BOLT-10; is CR 1 '82.00'; is TC '82.00'
key '\{f10}' F10; check job-journal-filed
text_of job-journal-filed
is NO 702
key '\e' Escape; tell wait; check menu-after-job-journal

# Two lines down, the purchase invoice on a new invoice (8002): PIONEER's delivery to the job's
# yard, a line without an item, its amount (in cents) and its account typed with the job after
# a "+"; filed, its cost goes to the job's work in progress (1300), as F3 shows.
key '\{down}\{down}' Down Down; key '\r' Return; tell follow; check job-purchase-invoice
tabs 1; type_text PIONEER; tabs 14; type_text 1; tabs 1; type_text 1; tabs 2
type_text 'Delivery to Riverside yard'; tabs 3; type_text 6000; tabs 1; type_text 5100+90; tabs 1
check job-purchase-invoice-typed
text_of job-purchase-invoice-typed
is PI 8002; is NM PIONEER; is DS 1 'Delivery to Riverside yard'; is AM 1 '60.00'
is AC 1 5100+90; is TT '60.00'
key '\{f10}' F10; check job-purchase-invoice-filed
text_of job-purchase-invoice-filed
is PI 8003
key '\{f3}' F3; check job-purchase-invoice-shown
text_of job-purchase-invoice-shown
is PI 8002; is AM 1 '60.00'; is AC 1 1300+90
key '\e' Escape; tell wait; check menu-after-job-purchase-invoice

# Sixteen lines up, the jobs: job 90, Ctrl+PgDn twice to the documents charged to it (the
# delivery's invoice among the purchases), once more to its billing page; a click on the
# bolts' bill box (the job screen stands at the window's top left: the box's middle is at
# 792,133) ticks them, F9 and Enter at the billing amount make the sales invoice for RIVERS.
# The delivery's row stays unbilled.
up_lines 16; key '\r' Return; tell follow; check job
type_text 90; tabs 1; check job-typed
key '\{ctrl-pgdn}\{ctrl-pgdn}' ctrl+Next ctrl+Next; check job-documents
text_of job-documents
is PI 1 '8002-Pioneer Tools Ltd'; is PID 1 'Delivery to Riverside yard'; is PIC 1 '60.00'
is PIB 1 No
key '\{ctrl-pgdn}' ctrl+Next; check job-billing
text_of job-billing
is BDT 1 Invt; is BHR 1 '10.0000'; is BCS 1 '82.00'; is BBA 1 '149.50'
is BDT 2 Prch; is BDS 2 'Delivery to Riverside yard'; is BHR 2 '1.0000'; is BCS 2 '60.00'
is BBA 2 '.00'
printf 'click BBL 1\n' >&5
xdotool mousemove --window "$win" 792 133 click 1
check job-billing-ticked
tell answer
key '\{f9}' F9; tell follow; check job-invoice
text_of job-invoice
is SI 1001; is NM RIVERS; is DS 1 'Job Number: 90, Riverside yard shelving'; is QS 2 10
is UP 2 '14.95'; is AM 2 '149.50'; is GT '149.50'
key '\e' Escape; tell wait; check job-billed
key '\e' Escape; tell wait; check menu-after-job

# Eight lines up (round past the first line), the statements: the balance sheet at the end of
# the year.
tabs 22; key '\r' Return; tell follow; check statements
type_text BALANCE; tabs 2; type_text 12312026; key '\{f3}' F3; check balance-printed
pdf_made vanta_pdf_00002.pdf
key '\{f9}' F9; tell wait
finish

form=$(pdftotext -layout "$work/real/shots/vanta_pdf_00002.pdf" -)
for row in "Cash in bank +-1,142\.76" "Accounts receivable +149\.50" "Inventory +-44\.20" \
  "Work in progress +60\.00" "Total assets +-977\.46" "Accounts payable +97\.80" \
  "Accrued expenses +250\.00" "Payroll liabilities +494\.86" \
  "Earnings of the period +-1,820\.12" "Total liabilities and equity +-977\.46"; do
  grep -E "$row\$" <<<"$form" >/dev/null || { echo "no row \"$row\" in:"; echo "$form"; exit 1; }
done
echo "the window ordered, received, showed, spread freight on and paid the invoice, filed the accrual, filed and printed the paycheck, charged a delivery to the job, billed the job and printed the balance sheet as headless: $work/real/shots"
