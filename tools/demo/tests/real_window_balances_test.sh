#!/usr/bin/env bash
# The balances a filed invoice posted, as the account list shows them in the real window:
# vanta_host on the SDL back-end under an Xvfb of the test's own, typed into with xdotool as a
# user would, beside the same steps headless. An invoice of two boxes of bolts is filed; on the
# next invoice '*' at the receivable account opens the account list, whose balance column
# must show what the invoice posted.
#   real_window_balances_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
source "$(dirname "$0")/balances_sources.sh"
source "$(dirname "$0")/real_window_lib.sh"

bolt_invoice_filed
# The next invoice: to the first line's account, where '*' asks for the list of accounts. Only
# the window's host shows the list in a window of its own; the headless one is done here.
bolts_typed next; tabs 4; check next-account
# A click on the receivable account ("Balance due"), whose 1100 is typed over with '*'.
xdotool mousemove --window "$win" 905 590 click 1
sleep 1
xdotool key --delay 30 End BackSpace BackSpace BackSpace BackSpace
# '*' ends the prompt as a key of its own: the list opens at once.
xdotool type --delay 30 '*'
printf '%s\n' "list accounts" "say listed" >&7
heard 8 listed
# Esc leaves the list with no account chosen: "Account not found - add it now", answered N.
xdotool key --delay 30 Escape
asked add-question
# The list window that had the keys is gone: they go to the invoice's window again.
xdotool windowfocus --sync "$win" || true
xdotool type --delay 30 n
# Leaving the invoice unfiled: "Abandon your changes", answered Y.
printf 'answer Y\n' >&5
key '\e' Escape
asked abandon-question
xdotool type --delay 30 y
tell wait
finish

rows="$work/real/shots/accounts.txt"
[ -s "$rows" ] || { echo "the account list showed nothing"; cat "$work/real/host.log"; exit 1; }
cat "$rows"
# The invoice's total on the receivable, its sales and its tax credited.
for want in "Balance" "1100" "32.07" "4000" "<29.90>" "2100" "<2.17>"; do
  grep -qF -- "$want" "$rows" || { echo "not in the account list: $want"; exit 1; }
done
echo "the account list showed the balances the invoice posted"
