#!/usr/bin/env bash
# The exchange rates kept by hand in the real window: vanta_host on the SDL back-end under an
# Xvfb of the test's own, typed into with xdotool, beside the same steps headless. The rates
# screen (the menu's eighteenth line) lists the demo's three Canadian dollar rates; a new rate is
# typed and stored with F10 and shows in the list; the screen left and opened again reads it
# back from the company's exchange table; a rate typed as no number is refused.
#   real_window_rates_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
source "$(dirname "$0")/real_window_lib.sh"

# rates_are "DATE RATE"...: the list of the text last read holds these rows, and no more.
rates_are() {
  local n=0 want got
  for want in "$@" " "; do
    n=$((n + 1))
    got="$(cell RD $n) $(cell RR $n)"
    [ "$got" = "$want" ] && continue
    echo "$(basename "$shown" .txt): rate $n is \"$got\", not \"$want\":"
    grep -E "^(RD|RR) [0-9]+( cut)?:" "$shown"
    exit 1
  done
}
demo=("01/01/2026 0.730000" "07/01/2026 0.725000" "12/01/2026 0.720000")

check menu
tabs 17; key '\r' Return; tell follow; check rates
text_of opened
[ "$(cell HM)" = USD ] || { echo "the home currency shows as \"$(cell HM)\", not USD"; exit 1; }
type_text CAD; tabs 1; check listed
text_of listed
rates_are "${demo[@]}"
# A rate from 15 January 2027: the date typed over the work date, the rate, F10.
type_text 01152027; tabs 1; type_text 0.7105; check typed
key '\{f10}' F10; check stored
text_of stored
rates_are "${demo[@]}" "01/15/2027 0.710500"
[ "$(cell RT)" = "" ] || { echo "the rate typed is still shown: $(cell RT)"; exit 1; }
# Something that is no rate is refused, and nothing is stored.
type_text 7,1; key '\{f10}' F10; check refused
text_of refused
rates_are "${demo[@]}" "01/15/2027 0.710500"
# Left and opened again: the list is read from the table.
key '\e' Escape; tell wait; check menu-again
key '\r' Return; tell follow; check reopened
type_text CAD; tabs 1; check relisted
text_of relisted
rates_are "${demo[@]}" "01/15/2027 0.710500"
key '\e' Escape; tell wait; check menu-at-the-end
finish
echo "the rates screen stored the rate typed and read it back from the table"
