#!/usr/bin/env bash
# The demo's balance sheet printed from the statement screen (FINRPT) by hand in the real
# window: vanta_host on the SDL back-end under an Xvfb of the test's own, typed into with
# xdotool, beside the same steps headless; after each step the X window is grabbed and compared
# with the headless picture of that step. The form's name and the last day of its column are
# typed and F3 prints: the window's status says what was printed, its preview rows read as the
# headless ones, and the statement is a PDF whose text (pdftotext) has its headings and totals.
#   real_window_statement_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
source "$(dirname "$0")/real_window_lib.sh"

check menu
tell "open FINRPT"; check statement
# The form; past the first day (a balance column counts from the first posting) to the last.
type_text BALANCE; check form
tabs 2; type_text 12312026; check last-day
key '\{f3}' F3; check printed
text_of printed
status=$(cell '!ST')
[ "$status" = "Printed Balance sheet: 19 lines." ] || { echo "the status says \"$status\""; exit 1; }
for row in "2:Balance sheet" "7:ASSETS" "14:Total assets                                                         0.00"; do
  got=$(cell "!R${row%%:*}")
  [ "$(echo "$got" | sed 's/^ *//')" = "${row#*:}" ] || { echo "row ${row%%:*} shows \"$got\""; exit 1; }
done
pdf_made vanta_pdf_00001.pdf
# F9 closes the screen.
key '\{f9}' F9; tell wait

finish

# A company without postings: every amount is 0.00.
printed vanta_pdf_00001.pdf "Demo Hardware" "Balance sheet" "Balance as of 12/31/2026" "ASSETS" \
  "Cash in bank" "LIABILITIES AND EQUITY" "Earnings of the period" "Total liabilities and equity"
form=$(pdftotext -layout "$work/real/shots/vanta_pdf_00001.pdf" -)
grep -E "Total assets +0\.00$" <<<"$form" >/dev/null || { echo "the assets are not 0.00:"; echo "$form"; exit 1; }
echo "the window showed every step as headless, and printed the balance sheet: $work/real/shots"
