#!/usr/bin/env bash
# The demo tour run by the host program on a company made for the test, and its pictures
# checked: each `shot` and `window` of the tour wrote a PNG that is not one flat colour, the
# screens the tour follows are pictured themselves, not the screen that opened them, the invoices
# it filed and printed are in their PDFs (the one typed, the one made from the order its
# quotation became, order processing's and the box invoice), the paycheck and the statements are
# in theirs (the balance sheet balances, the income statement's net income is its earnings), the
# point of sale's card sale is in the test processor's ledger and the pole display showed the
# idle message, the line and the totals; the check register designed in the report designer is
# saved as the form the company came with and prints the checks of its launch screen's dates.
#   tour_test.sh headless|xvfb DEMO_COMPANY VANTA_HOST SOURCES WORK
# xvfb: the host opens its SDL window on an Xvfb server of its own (./run installs Xvfb; the
# test fails without it).
set -euo pipefail
mode=$1 builder=$2 host=$3 sources=$4 work=$5

source "$(dirname "$0")/../../../testsupport/xvfb.sh"

host_setup "$mode" "$work" shots
timeout 60 "$builder" "$sources" "$work/company" >/dev/null

# Bounds a host that hangs (a slow machine takes several times as long as a fast one); one that
# does shows where each of its threads waits before it is killed.
host_timeout=240
# The tour's documents are dated 12/30/2026 (the dates it types and checks agree with that day),
# whatever day it runs on.
"$host" "${host_args[@]}" --user DEMO --work-date 12/30/2026 --tour "$sources/tour.txt" \
  --shots "$work/shots" "$work/company" >"$work/host.log" 2>&1 &
host_pid=$!
for ((waited = 0; waited < host_timeout * 10; waited++)); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.1
done
hung=0
if kill -0 "$host_pid" 2>/dev/null; then
  hung=1
  if command -v gdb >/dev/null; then
    gdb -p "$host_pid" -batch -ex "thread apply all bt 30" >"$work/stacks.txt" 2>&1 || true
  fi
  kill -9 "$host_pid" 2>/dev/null || true
fi
set +e
wait "$host_pid"
rc=$?
set -e
cat "$work/host.log"
if [ $hung -eq 1 ]; then
  echo "vanta_host did not finish the tour within $host_timeout s (killed); its threads:"
  grep -E "^Thread|^#" "$work/stacks.txt" 2>/dev/null || true
  exit 1
fi
if [ $rc -ne 0 ]; then echo "vanta_host ended with $rc"; exit 1; fi
if [ "$mode" = xvfb ] && grep -q "no display" "$work/host.log"; then
  echo "the host did not open its window on $DISPLAY"; exit 1
fi

faults=0
source "$(dirname "$0")/tour_pictures.sh"
tour_pictures "$sources/tour.txt" "$work/shots"
# The invoice previewed on the screen: its preview is a picture of its own, not the invoice's,
# and Esc brought the invoice back.
for pair in "19c-sales-invoice-printed 19c1-sales-invoice-preview" \
            "19c1-sales-invoice-preview 19c2-sales-invoice-after-preview"; do
  set -- $pair
  if [ ! -s "$work/shots/$2.png" ]; then echo "missing: $2.png"; faults=1; continue; fi
  if ! python3 "$(dirname "$0")/png_differ.py" "$work/shots/$1.png" "$work/shots/$2.png"
  then faults=1; fi
done
# The forms printed into the tour's folder, in the order the tour printed them: the first
# invoice of the new company, its customer, line and totals; the invoice made from the order that
# the tour's quotation became (two of its three boxes shipped); the two invoices order processing
# made of ACME's open orders, the partly shipped 5002 (its six drills left) and what was left of
# the tour's order (one box); the box invoice, its two box lines and what each holds.
pdf_has() {
  local pdf="$work/shots/$1" form want
  shift
  if [ ! -s "$pdf" ]; then echo "the tour printed no $pdf"; faults=1; return; fi
  form=$(pdftotext -layout "$pdf" -)
  for want in "$@"; do
    if ! grep -qF -- "$want" <<<"$form"; then echo "not in $pdf: $want"; faults=1; fi
  done
}
pdfs=("$work"/shots/*.pdf)
if [ ${#pdfs[@]} -ne 14 ]; then echo "the tour printed ${#pdfs[@]} PDFs, not 14: ${pdfs[*]}"; faults=1; fi
pdf_has vanta_pdf_00001.pdf "INVOICE" "Invoice 1001" "Acme Hardware" "Customer ACME" \
  "Terms NET 30" "BOLT-10" "Hex bolt M10 x 50, box of 50" "14.95" "29.90" "2.17" "32.07"
pdf_has vanta_pdf_00002.pdf "Invoice 1003" "Customer ACME" "BOLT-10" "29.90" "2.17" "32.07"
pdf_has vanta_pdf_00003.pdf "Invoice 1004" "Customer ACME" "P.O. A-4410" "DRILL-18" \
  "Cordless drill 18 V" "534.00" "38.72" "572.72"
pdf_has vanta_pdf_00004.pdf "Invoice 1005" "Customer ACME" "BOLT-10" "14.95" "1.08" "16.03"
pdf_has vanta_pdf_00005.pdf "Invoice 1006" "Customer ACME" "CTN-12" "BOX 1" "GLOVE-L" "26.00" \
  "CTN-24" "BOX 2" "HAMMER" "Claw hammer 16 oz" "39.98" "70.73" "5.13" "75.86"
# The paycheck filed: the employee, his wages, the net pay; then the balance sheet, which
# balances (the assets are the liabilities and equity), and the income statement, whose net
# income is the balance sheet's earnings of the period.
pdf_has vanta_pdf_00006.pdf "PAYCHECK" "Check 2001" "Dana Fields" "Employee E100" "Regular" \
  "1,480.00" "\$1,142.76"
pdf_has vanta_pdf_00007.pdf "Balance sheet" "Cash in bank" "-1,142.76" "Payroll liabilities" \
  "494.86" "Work in progress" "60.00" "Accounts payable" "97.80" "Total assets" \
  "Total liabilities and equity"
pdf_has vanta_pdf_00008.pdf "Income statement" "Wages" "1,480.00" "Payroll taxes" "157.62"
sheet=$(pdftotext -layout "$work/shots/vanta_pdf_00007.pdf" - 2>/dev/null || true)
income=$(pdftotext -layout "$work/shots/vanta_pdf_00008.pdf" - 2>/dev/null || true)
row_amount() { sed -n "s/^ *$1  *\(-\?[0-9,.]*\)\( .*\)\?$/\1/p" | head -1; }
assets=$(row_amount "Total assets" <<<"$sheet")
total=$(row_amount "Total liabilities and equity" <<<"$sheet")
earnings=$(row_amount "Earnings of the period" <<<"$sheet")
net=$(row_amount "Net income" <<<"$income")
if [ -z "$assets" ] || [ "$assets" != "$total" ]; then
  echo "the balance sheet does not balance: assets '$assets', liabilities and equity '$total'"
  faults=1
fi
if [ -z "$net" ] || [ "$net" != "$earnings" ]; then
  echo "the income statement's net income '$net' is not the balance sheet's earnings '$earnings'"
  faults=1
fi
# A box line prints the box and its size, not the screen's separator, and its amount whole.
box_form=$(pdftotext -layout "$work/shots/vanta_pdf_00005.pdf" - 2>/dev/null || true)
for want in 'CTN-12 +BOX 1 12 x 10 x 8 in +1 +1\.50 +1\.50$' 'CTN-24 +BOX 2 24 x 18 x 12 in +1 +3\.25 +3\.25$'; do
  if ! grep -qE -- "$want" <<<"$box_form"; then echo "no box line /$want/ in:"; echo "$box_form"; faults=1; fi
done
if grep -qE -- '\{\{|---BOX' <<<"$box_form"; then echo "the box form shows the separator's markup"; faults=1; fi
# Every text the tour names, and what the windows said read back: the menu its lines, and the
# invoice filed and shown again what its printed form (made from the record) holds: its number,
# customer, line and total, each where the screen shows it.
for name in $(sed -n 's/^[[:space:]]*text[[:space:]]\+//p' "$sources/tour.txt"); do
  [ -s "$work/shots/$name.txt" ] || { echo "missing: $work/shots/$name.txt"; faults=1; }
done
says() {
  local txt="$work/shots/$1.txt" want
  shift
  for want in "$@"; do
    grep -qxF -- "$want" "$txt" 2>/dev/null || { echo "$txt does not say: $want"; faults=1; }
  done
}
says 01-main-menu "SI: Sales invoice: customer, lines, totals, filing" \
  "!T: Demo Trading Company: main menu"
says 18-sales-invoice-typed "NM: ACME" "IN 1: BOLT-10" "QS 1: 2" "AM 1: 29.90" "IN 2:"
stored="$work/shots/19b-sales-invoice-stored.txt"
form=$(pdftotext -layout "$work/shots/vanta_pdf_00001.pdf" - 2>/dev/null || true)
shown_as() { sed -n "s/^$1: //p" "$stored" 2>/dev/null; }
for pair in "SI Invoice" "NM Customer" "TR Terms"; do
  set -- $pair
  v=$(shown_as "$1")
  if [ -z "$v" ] || ! grep -qF -- "$2 $v" <<<"$form"; then
    echo "the invoice shown again says $1 '$v', its form not '$2 $v'"; faults=1
  fi
done
for label in "IN 1" "DS 1" "UP 1" "AM 1" "TA" "GT"; do
  v=$(shown_as "$label")
  if [ -z "$v" ] || ! grep -qF -- "$v" <<<"$form"; then
    echo "the invoice shown again says $label '$v', which its form does not hold"; faults=1
  fi
done
says 19b-sales-invoice-stored "SI: 1001" "IN 1: BOLT-10" "GT: 32.07" "IN 2:"
# The purchase invoice: the freight spread into the bolts' line, then filed paid and shown again.
says 67a-purchase-invoice-freight-spread "PI: 8001" "VI: V-5521" "AD 1: 5.00" "AM 1: 37.80" \
  "TT: 37.80" "PD: .00"
says 67b-purchase-invoice-paid "PI: 8001" "VI: V-5521" "AM 1: 37.80" "TT: 37.80" "PD: 37.80"
# The paycheck computed and shown again once filed: the employee, his hours and rate, the
# deduction, the taxes and the net pay.
for name in 72-paycheck-computed 73-paycheck-filed; do
  says $name "NM: E100" "UN 1: 80.00" "GW: 1480.00" "BT 1: 74.00" "FI: 86.75" "NP: 1142.76"
done
says 73-paycheck-filed "NO: 2001"
# The job: the bolts taken into it on the job journal (credited to the inventory at cost), the
# row on its billing page, and the sales invoice the billing made for its customer.
says 75-job-journal-typed "NO: 701" "QU 1: 10" "IN 1: BOLT-10" "CR 1: 82.00" "TC: 82.00"
# The delivery's invoice line charged to the job: typed on the job's account, filed on its
# work in progress, listed among the job's purchases and a row of its billing page (unbilled).
says 75a-purchase-invoice-job-line "PI: 8002" "NM: PIONEER" "DS 1: Delivery to Riverside yard" \
  "AM 1: 60.00" "AC 1: 5100+90" "TT: 60.00"
says 75b-purchase-invoice-job-line-filed "PI: 8002" "AM 1: 60.00" "AC 1: 1300+90" "TT: 60.00"
says 75c-job-documents "PI 1: 8002-Pioneer Tools Ltd" "PID 1: Delivery to Riverside yard" \
  "PIC 1: 60.00" "PIB 1: No"
says 76-job-billing-page "BDT 1: Invt" "BDC 1: 701-Inventory allocation" "BHR 1: 10.0000" \
  "BCS 1: 82.00" "BBA 1: 149.50" "BDT 2: Prch" "BDC 2: 8002-Pioneer Tools Ltd" \
  "BDS 2: Delivery to Riverside yard" "BHR 2: 1.0000" "BCS 2: 60.00" "BBA 2: .00"
says 78-job-invoice "SI: 1007" "NM: RIVERS" "DS 1: Job Number: 90, Riverside yard shelving" \
  "QS 2: 10" "UP 2: 14.95" "AM 2: 149.50" "GT: 149.50"
# Payroll from time tickets. The ticket typed: the job's line, the shop line split at the day's
# eight hours into an overtime line at time and a half, its totals.
says 85-time-ticket-job-line "NM: E400" "SD: 12/14/2026" "ED: 12/27/2026" "CA 1: INSTALL" \
  "UN 1: 6.00" "RT 1: 20.00" "GL 1: 6100+91" "TH: 6.00"
says 86-time-ticket-overtime "DT 2: 12/22/26" "UN 2: 8.00" "RT 2: 20.00" "GL 2: 6100" \
  "DT 3: 12/22/26" "UN 3: 2.00" "RT 3: 30.00" "CD 3: 1" "TH: 16.00" "TW: 340.00"
# The batch: Dana Fields, paid on 2001 today, is left out; Lee Porter's ticket, Sam Keller's
# ticket above and Maria Santos's salary, numbered from 2002; Lee's paycheck opened, its memo typed.
says 90-batch-selected "PE: 12/27/2026" "NO: 2002" "LE 1: Lee Porter" "LE 2: Sam Keller" \
  "LE 3: Maria Santos" "LG 1: 946.00" "LG 2: 340.00" "LG 3: 2000.00"
says 91-batch-paycheck-edited "EM: E200 - Lee Porter" "MM: Shop overtime 12/22" "TW: 946.00"
if ! tr -d '\r' <"$work/host.log" | grep -qF "Starting: 2002          Ending: 2004"; then
  echo "the batch did not say it assigned the checks 2002 to 2004"; faults=1
fi
says 95-checks-typed "FROM: 2001" "TO: 2004"
says 96-checks-printed "!ST: Printed 4 checks." "!ND: 4 of 4"
# The checks printed, one a PDF in the order of their numbers: each its employee and the net of
# the paycheck filed, which is the net the screen showed (the paycheck's, then the batch's list).
net_of() { sed -n 's/^ *Net pay  *\([0-9,.]*\)$/\1/p' | head -1 | tr -d ,; }
list_net() { sed -n "s/^LN $1: //p" "$work/shots/90-batch-selected.txt" 2>/dev/null; }
for row in "9 2001 Dana_Fields E100 -" "10 2002 Lee_Porter E200 1" "11 2003 Sam_Keller E400 2" \
           "12 2004 Maria_Santos E300 3"; do
  set -- $row
  pdf=$(printf 'vanta_pdf_%05d.pdf' "$1") name=${3/_/ }
  pdf_has "$pdf" "PAYCHECK" "Check $2" "$name" "Employee $4"
  printed=$(pdftotext -layout "$work/shots/$pdf" - 2>/dev/null | net_of || true)
  if [ "$5" = - ]; then shown=$(sed -n 's/^NP: //p' "$work/shots/73-paycheck-filed.txt" 2>/dev/null)
  else shown=$(list_net "$5"); fi
  if [ -z "$printed" ] || [ "$printed" != "$shown" ]; then
    echo "check $2 of $name prints the net '$printed', its paycheck showed '$shown'"; faults=1
  fi
done
# Sam's check is his ticket as filed: its lines, their hours at their rates, and its wages.
sams=$(pdftotext -layout "$work/shots/vanta_pdf_00011.pdf" - 2>/dev/null || true)
for want in 'Installation labor +6\.00 +20\.00 +120\.00' 'Time ticket +8\.00 +20\.00 +160\.00' \
            'Time ticket +2\.00 +30\.00 +60\.00' 'Gross pay +340\.00'; do
  grep -qE -- "$want" <<<"$sams" || { echo "not on check 2003: /$want/"; faults=1; }
done
pdf_has vanta_pdf_00010.pdf "Lee Porter" "Gross pay" "946.00"
# The payroll steps' windows against the records the tour read back (its `filed` lines wrote
# them into the shots folder: filed-ticket-*, filed-check-*, filed-ytd-*).
# A number or date as compared: no blanks, slashes, commas or dollar sign, no zeros trailing
# after a point ("12/22/26" -> "122226", "1,142.50" -> "1142.5", ".00" -> "0").
norm() { sed -E 's/[ ,/$]//g; s/^(-?)\./\10./; /\./ s/0+$//; s/\.$//' <<<"$1"; }
# The value of LABEL in a text the tour wrote ("LABEL: value"; a cut one "LABEL cut: value").
value_in() { sed -n "s/^$2\( cut\)\?: \{0,1\}//p" "$work/shots/$1.txt" 2>/dev/null | head -1; }
held_in() { sed -n "s/^$2: \{0,1\}//p" "$1" 2>/dev/null | head -1; }
# shows_record TEXT RECORD WHAT LABEL [RECORD_LABEL]: the window's LABEL is the record's value.
shows_record() {
  local shown held
  shown=$(value_in "$1" "$4") held=$(held_in "$2" "${5:-$4}")
  if [ "$(norm "$shown")" != "$(norm "$held")" ]; then
    echo "$1 shows $4 '$shown', $3 holds '$held'"; faults=1
  fi
}
ticket="$work/shots/filed-ticket-E400.txt"
[ -s "$ticket" ] || { echo "the tour read back no ticket of E400"; faults=1; }
# The ticket typed: its period and its lines as filed (line 1 alone before line 2 was typed),
# each line's date, hours, rate, pay codes and account, its category where it keeps one, and
# the totals of all three.
for label in NM SD ED DT\ 1 UN\ 1 RT\ 1 CD\ 1 GL\ 1 CA\ 1; do
  shows_record 85-time-ticket-job-line "$ticket" "the ticket filed" "$label"
done
for n in $(sed -n 's/^UN \([0-9]*\):.*/\1/p' "$ticket"); do
  for label in DT UN RT CD GL; do
    shows_record 86-time-ticket-overtime "$ticket" "the ticket filed" "$label $n"
  done
  [ -n "$(held_in "$ticket" "CA $n")" ] &&
    shows_record 86-time-ticket-overtime "$ticket" "the ticket filed" "CA $n"
done
[ "$(sed -n 's/^UN \([0-9]*\):.*/\1/p' "$ticket" | tail -1)" = 3 ] ||
  { echo "the ticket of E400 was not filed with three lines:"; cat "$ticket"; faults=1; }
[ -z "$(value_in 86-time-ticket-overtime "UN 4")" ] ||
  { echo "the ticket's window shows a fourth line the record does not hold"; faults=1; }
shows_record 86-time-ticket-overtime "$ticket" "the ticket filed" TH
shows_record 86-time-ticket-overtime "$ticket" "the ticket filed" TW
says 87-time-ticket-filed "@: Add:" "NM:"
# The batch: each list line is a paycheck filed, its employee's name, gross and net, numbered
# on from the number the batch showed in the list's order; nobody else was paid in it.
declare -A check_of=()
for f in "$work"/shots/filed-check-*.txt; do
  [ -s "$f" ] && check_of[$(held_in "$f" name)]=$f
done
first=$(value_in 90-batch-selected NO)
for n in 1 2 3; do
  name=$(value_in 90-batch-selected "LE $n") f=${check_of[$name]:-}
  if [ -z "$f" ]; then echo "list line $n's $name was not paid by a check read back"; faults=1; continue; fi
  shows_record 90-batch-selected "$f" "check $(held_in "$f" NO)" "LG $n" gross
  shows_record 90-batch-selected "$f" "check $(held_in "$f" NO)" "LN $n" net
  [ "$(held_in "$f" NO)" = $((first + n - 1)) ] ||
    { echo "$name was paid on check $(held_in "$f" NO), not on $((first + n - 1))"; faults=1; }
done
[ -z "$(value_in 90-batch-selected "LE 4")" ] || { echo "the batch lists a fourth employee"; faults=1; }
# The paycheck edited: its employee, memo and ticket wages as its check keeps them.
f=${check_of[Lee Porter]:-/dev/null}
[ "$(value_in 91-batch-paycheck-edited EM)" = "$(held_in "$f" employee) - $(held_in "$f" name)" ] ||
  { echo "the paycheck edited is not check $(held_in "$f" NO)'s employee"; faults=1; }
shows_record 91-batch-paycheck-edited "$f" "its check" MM memo
shows_record 91-batch-paycheck-edited "$f" "its check" TW gross
# The tickets paid, each marked paid by the check that paid its employee from it.
for pair in "E400 Sam_Keller" "E200 Lee_Porter"; do
  set -- $pair
  f=${check_of[${2/_/ }]:-/dev/null} t="$work/shots/filed-ticket-$1.txt"
  if [ -z "$(held_in "$f" ticket)" ] || [ "$(held_in "$t" CH)" != "$(held_in "$f" NO)" ]; then
    echo "the ticket of $1 is marked paid by '$(held_in "$t" CH)', its check is '$(held_in "$f" NO)'"
    faults=1
  fi
done
# The numbers: the batch offers the next one after the last it assigned, the checks' program
# was given the first and the last filed, and printed them all, the last one last.
numbers=$(for f in "${check_of[@]}"; do held_in "$f" NO; done | sort -n)
[ "$(value_in 92-batch-filed NO)" = $(($(tail -1 <<<"$numbers") + 1)) ] ||
  { echo "after the batch the next check is $(value_in 92-batch-filed NO), not after $(tail -1 <<<"$numbers")"; faults=1; }
[ "$(value_in 95-checks-typed FROM) $(value_in 95-checks-typed TO)" = "$(head -1 <<<"$numbers") $(tail -1 <<<"$numbers")" ] ||
  { echo "the checks typed are not the checks filed: $(tr '\n' ' ' <<<"$numbers")"; faults=1; }
count=$(wc -l <<<"$numbers")
says 96-checks-printed "!ND: $count of $count" "!MS: Check $(tail -1 <<<"$numbers")"
# The year to date: each employee's wages and net are those of his checks (none before them).
for y in "$work"/shots/filed-ytd-*.txt; do
  code=${y##*/filed-ytd-} code=${code%.txt} gross=0 net=0
  for f in "${check_of[@]}"; do
    [ "$(held_in "$f" employee)" = "$code" ] || continue
    gross=$(awk -v a="$gross" -v b="$(held_in "$f" gross)" 'BEGIN { printf "%.2f", a + b }')
    net=$(awk -v a="$net" -v b="$(held_in "$f" net)" 'BEGIN { printf "%.2f", a + b }')
  done
  if [ "$(norm "$gross") $(norm "$net")" != "$(norm "$(held_in "$y" gross)") $(norm "$(held_in "$y" net)")" ]
  then echo "$code's year to date is $(held_in "$y" gross) / $(held_in "$y" net), his checks $gross / $net"; faults=1; fi
done
[ ${#check_of[@]} -eq 4 ] || { echo "the tour read back ${#check_of[@]} checks, not 4"; faults=1; }
# The check register. Check 2005, dated in the first half of December, filed and printed.
says 98a-paycheck-first-half-filed "NO: 2005" "DT: 12/15/2026" "ED: 12/15/2026" "NM: E300"
pdf_has vanta_pdf_00013.pdf "PAYCHECK" "Check 2005" "Date 12/15/2026" "Maria Santos"
# The designer: the shipped form loaded by its name, deleted, then typed anew page by page.
says 99b-designer-shipped-form "TI: Check register" "FN: CHECKREG"
says 99c-designer-form-deleted "TI:" "FN:"
says 100-designer-title "TI: Check register" "DIR: $work/company" "FN: CHECKREG"
says 101-designer-page-header "F2 1: 1" "C1 1: C" "M1 1: Check register" "C1 2: 60" \
  "D1 2: _PAGE" "M1 2: Page ###" "C1 3: 1" "D1 3: TITLE BAR"
says 102-designer-columns "D2 1: CHECK NUMBER OF PJ" "T1 1: Check" "D2 2: EMPLOYEE OF PJ" \
  "T1 2: Employee" "D2 3: NET PAY OF PJ" "M2 3: ###,###.##" "T1 3: Net pay"
says 103-designer-subtotal "N1: 23" "D5: net_total" "M3: Total of the checks<<x39>>###,###.##"
says 104-designer-filter "S1: PJ" "D7 1: CHECK DATE OF PJ" "O2 1: >=" "D7 2: CHECK DATE OF PJ" \
  "O2 2: <=" "D8 2: to_day"
says 105-designer-launch-prompts "M4 1: From date" "M5 1: ##/##/####" "M4 2: To date" \
  "M5 2: ##/##/####" "FC 3: netl = word(\$NET LINE OF PJ\$)"
# Saved, and again once the register has run, the designer holds the form, to change further.
for name in 106-designer-saved 110-designer-after-register; do
  says $name "@: Change:" "M4 1: From date" "FC 3: netl = word(\$NET LINE OF PJ\$)"
done
if ! tr -d '\r' <"$work/host.log" | grep -qxF "Report Form Is Saved."; then
  echo "F10 in the designer did not say the form was saved"; faults=1
fi
# The form saved is the one the company came with, byte for byte (its database named by the
# company's folder), in the company folder and its copy in the tour's folder.
golden=$(sed "s#{folder}#$work/company#g" "$sources/forms/CHECKREG.R\$G"; echo .)
for saved in "$work/company/CHECKREG.R\$G" "$work/shots/CHECKREG.R\$G"; do
  if [ ! -s "$saved" ]; then echo "no form file $saved"; faults=1; continue; fi
  if ! cmp -s <(printf '%s' "${golden%.}") "$saved"; then
    echo "$saved is not data/demo/forms/CHECKREG.R\$G:"
    diff <(printf '%s' "${golden%.}" | cat -A) <(cat -A "$saved") | head -20; faults=1
  fi
done
# Its launch screen: the form's title and two empty dates, then the dates typed; after the run
# it is there again with them.
says 107-register-launch-screen "TITLE: Check register" "01 caption: From date" "01:" \
  "02 caption: To date" "02:"
for name in 108-register-launch-typed 109-register-printed; do
  says $name "01: 12/16/2026" "02: 12/31/2026"
done
# The register printed: its header and column titles, a row for each check of 12/16 to 12/31
# with the net its check printed, not check 2005 of 12/15, and the total of those rows.
register=$(pdftotext -layout "$work/shots/vanta_pdf_00014.pdf" - 2>/dev/null || true)
pdf_has vanta_pdf_00014.pdf "Check register" "Page   1"
grep -qE '^Check +Employee +Net pay$' <<<"$register" || { echo "no column titles in the register"; faults=1; }
grouped() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }  # 1234.50 as the register prints it, 1,234.50
sum=0
for row in "9 2001 Dana_Fields" "10 2002 Lee_Porter" "11 2003 Sam_Keller" "12 2004 Maria_Santos"; do
  set -- $row
  net=$(pdftotext -layout "$work/shots/$(printf 'vanta_pdf_%05d.pdf' "$1")" - 2>/dev/null | net_of || true)
  shown=$(grouped <<<"$net")
  if ! grep -qE "^$2 +${3/_/ } +${shown//./\\.}\$" <<<"$register"; then
    echo "the register has no row '$2 ${3/_/ } $shown':"; echo "$register"; faults=1
  fi
  sum=$(awk -v a="$sum" -v b="$net" 'BEGIN { printf "%.2f", a + b }')
done
if grep -qE '^2005 ' <<<"$register" || [ "$(grep -c '^200[0-9] ' <<<"$register")" -ne 4 ]; then
  echo "the register holds checks outside its dates:"; echo "$register"; faults=1
fi
total=$(grouped <<<"$sum")
if ! grep -qE "^ +Total of the checks +${total//./\\.}\$" <<<"$register"; then
  echo "the register's total is not the sum of its rows, $total:"; echo "$register"; faults=1
fi
# One card purchase of the amount due at the point of sale, approved, of the next invoice, on
# the card typed: the ledger, and anything the tour left, knows only its last four digits.
ledger=$(cat "$work/shots/20e-card-ledger.txt" 2>/dev/null || true)
if [ "$ledger" != "PURCHASE ACCEPT T000001 32.07 card 1111 invoice 1002" ]; then
  echo "the card processor's ledger is not one approved purchase of 32.07 on the card ending 1111: '$ledger'"
  faults=1
fi
if grep -rlaF 4111111111111111 "$work" "$work/host.log"; then
  echo "the card number is in the clear in the files above"; faults=1
fi
# The card page as typed shows the number as stars: the picture differs from the page before it
# was typed, and the text the screens wrote (the host's log) never holds the number.
if ! python3 "$(dirname "$0")/png_differ.py" "$work/shots/20c-point-of-sale-typed.png" \
     "$work/shots/20c1-point-of-sale-card-typed.png"; then faults=1; fi
# The pole display: cleared and the idle message on the new sale, then the item with its price
# and its quantity at the price, the tax and the amount due while the card is charged, and the
# idle message again once the sale was filed. Leaving the
# point of sale on the idle message sends nothing; the sales invoice made from the order, the
# box invoice and the invoice the job's billing opens later in the tour, sales invoices of this
# station too, each take the display's port anew and show the idle message once.
# Each frame: a form feed and two lines of 20, the idle message's left-aligned, an amount right.
printf -v idle '\f%-20.20s%-20.20s' "Demo Hardware" "Thank you!"
printf -v item '\f%-20.20s%20.20s\f%-20.20s%20.20s' "Hex bolt M10 x 50, box of 50" '$14.95' \
  "Hex bolt M10 x 50, box of 50" '2 @ $14.95'
printf -v totals '\f%20.20s%20.20s' 'Sales Tax $2.17' 'Total $32.07'
pole=$(cat "$work/shots/20a-pole-display.txt" 2>/dev/null; echo .)
pole=${pole%.}
if [ "$pole" != "$idle$item$totals$idle$idle$idle$idle" ]; then
  echo "the pole display got:"; printf '%s' "$pole" | od -c | head -20; faults=1
fi
# The seed company's tour: a second host run, on a seed company made beside the demo's.
"$(dirname "$0")/seed_tour_test.sh" "$mode" "$builder" "$host" "$sources" "$work" || faults=1
[ $faults -eq 0 ] && echo "tour pictures in $work/shots"
exit $faults
