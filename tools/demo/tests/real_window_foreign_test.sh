#!/usr/bin/env bash
# A sale to the demo's customer billed in Canadian dollars, by hand in the real window:
# vanta_host on the SDL back-end under an Xvfb of the test's own, typed into with xdotool,
# beside the same steps headless. The invoice to NORDIC shows its money values in CAD, each
# with its home (USD) companion beside it; the invoice to ACME after it shows none. Filed, the
# journal's entry is in home currency and balances: the account list of the next invoice shows
# the receivable debited with the home total and the sales and tax credited with the home amount
# and tax. F9 prints the filed invoice to a PDF.
#   real_window_foreign_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
source "$(dirname "$0")/balances_sources.sh"
source "$(dirname "$0")/real_window_lib.sh"

# cents TEXT: a shown amount ("1,234.56", "<2.17>") as a whole number of cents.
cents() {
  local t=${1//,/}
  t=${t//</-}
  t=${t//>/}
  [ -n "$t" ] || { echo 0; return; }
  awk -v v="$t" 'BEGIN { printf "%d\n", (v < 0 ? v * 100 - 0.5 : v * 100 + 0.5) }'
}
# shown AMOUNT_CENTS: the amount as the account list shows it.
shown_amount() {
  awk -v c="$1" 'BEGIN { a = c < 0 ? -c : c; s = sprintf("%d.%02d", int(a / 100), a % 100)
    print (c < 0 ? "<" s ">" : s) }'
}

check menu
tabs 11; key '\r' Return; tell follow; check invoice
text_of home-invoice
[ -z "$(cell 'UP$' 1)$(cell 'GT$')" ] || { echo "a new invoice shows home companions"; exit 1; }
# NORDIC is billed in CAD: the companions come up.
tabs 1; type_text NORDIC; check customer
tabs 14; type_text BOLT-10; check item
tabs 2; type_text 2; tabs 1; type_text 2; check quantities
tabs 2; check priced
text_of foreign
# Each money value shows, with its home companion beside it.
for label in "UP 1" "AM 1" "GT" "TT"; do
  read -r l n <<<"$label"
  [ -n "$(cell "$l" $n)" ] || { echo "the invoice shows no $label"; exit 1; }
  [ -n "$(cell "$l\$" $n)" ] || { echo "$label shows no home companion"; exit 1; }
done
caption=$(grep -E '^UP\$ caption:' "$shown" | sed 's/^[^:]*: //')
[ "$caption" = "Home price" ] || { echo "the home price column is headed \"$caption\""; exit 1; }
# The CAD price is the item's 14.95 USD at the rate of the invoice's date: the home price shows
# 14.95 again, the home amount twice it, and the home total the home amount and tax.
[ "$(cell 'UP$' 1)" = 14.95 ] || { echo "the home price is $(cell 'UP$' 1), not 14.95"; exit 1; }
home_amount=$(cents "$(cell 'AM$' 1)") home_tax=$(cents "$(cell 'TA$')") home_total=$(cents "$(cell 'GT$')")
[ $((home_amount + home_tax)) = "$home_total" ] ||
  { echo "the home total $home_total is not the home amount $home_amount and tax $home_tax"; exit 1; }
[ "$(cents "$(cell AM 1)")" != "$home_amount" ] ||
  { echo "the amount in CAD is the home amount"; exit 1; }
key '\{f10}' F10; check filed
text_of filed
[ -z "$(cell 'UP$' 1)$(cell 'GT$')" ] || { echo "the new invoice after it shows home companions"; exit 1; }
# The filed invoice brought back is in CAD again, and prints.
key '\{f3}' F3; check brought-back
text_of brought-back
[ "$(cell 'UP$' 1)" = 14.95 ] || { echo "brought back, the home price is $(cell 'UP$' 1)"; exit 1; }
[ "$(cents "$(cell 'GT$')")" = "$home_total" ] || { echo "brought back, the home total differs"; exit 1; }
key '\{f9}' F9; check printed may-stay
pdf_made vanta_pdf_00001.pdf
key '\e' Escape; tell wait; check menu-again
key '\r' Return; tell follow; check next
# The next invoice: to the first line's account, where '*' asks for the list of accounts. Only
# the window's host shows the list in a window of its own; the headless one is done here.
bolts_typed next; tabs 4; check next-account
xdotool mousemove --window "$win" 905 590 click 1
sleep 1
xdotool key --delay 30 End BackSpace BackSpace BackSpace BackSpace
xdotool type --delay 30 '*'
printf '%s\n' "list accounts" "say listed" >&7
heard 8 listed
xdotool key --delay 30 Escape
asked add-question
xdotool windowfocus --sync "$win" || true
xdotool type --delay 30 n
printf 'answer Y\n' >&5
key '\e' Escape
asked abandon-question
xdotool type --delay 30 y
tell wait
finish

rows="$work/real/shots/accounts.txt"
[ -s "$rows" ] || { echo "the account list showed nothing"; cat "$work/real/host.log"; exit 1; }
cat "$rows"
# The journal entry in home currency, balanced: the receivable holds the home total, the sales
# and the tax the home amount and tax, credited.
has_row() {
  grep -E "(^| )$1( |$)" "$rows" | grep -qF -- "$2" ||
    { echo "the account list does not show $1 at $2"; exit 1; }
}
has_row 1100 "$(shown_amount "$home_total")"
has_row 4000 "$(shown_amount $((-home_amount)))"
[ "$home_tax" = 0 ] || has_row 2100 "$(shown_amount $((-home_tax)))"
echo "the foreign invoice showed its home companions and posted a balanced home entry"
