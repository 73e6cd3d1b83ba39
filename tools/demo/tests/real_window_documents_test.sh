#!/usr/bin/env bash
# A user's documents come out right in the real window, read back as the text the window shows:
# vanta_host on the SDL back-end under an Xvfb of the test's own, typed into with xdotool, beside
# the same steps headless (real_window_lib.sh). On the document program named (SI, BOXINV, POS,
# SO, QUOTE) a document of several lines is typed and filed; the new blank document shows no
# line; the filed one brought back (F3, or its number typed) shows every line with the item,
# quantity and amount it was typed and filed with (on the two invoices also in the form F9 prints
# of it); and after an item chosen from the pick list
# ('*' in the item column, the drill, the list's fourth row, chosen with Down and Enter) the
# quantity typed next is on the chosen item's line. ORDBATCH: a sales order filed, order
# processing listing it beside the demo's open order with the lines of each, invoicing both, and
# the invoices shown back on the sales invoice by their numbers. After each step the window is
# compared with the headless picture (check); the texts are the tour's `text` (text-NAME.txt
# beside the pictures), the window's lines read as the headless ones.
#   real_window_documents_test.sh PROGRAM DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
program=$1
shift
host_timeout=280
source "$(dirname "$0")/real_window_lib.sh"

# Checks left out while the fault they show is not mended ("PROGRAM:CHECK", each with its fault),
# so that the program's other checks run; RW_DOCUMENTS_SKIP given replaces the list (empty: every
# check runs). The checks: blank (a), brought-back (b), pick (c), picked-caret (the picture right
# after the pick-list choice).
known_faults=()
skipped=" ${RW_DOCUMENTS_SKIP-${known_faults[*]}} "
skip() { [[ "$skipped" == *" $program:$1 "* ]] && echo "skipped: $program $1 (a fault not mended)"; }

# Each program: the menu line (Tabs from the first), the header typed up to the first line, one
# line's keys ending on the next line's first column, the labels of its quantity and amount, the
# lines ("ITEM|QUANTITY|AMOUNT" as the screen shows them), how a filed document comes back, and
# the keys before the pick list's '*' on a new document, those that open the list, and after;
# the label of the document's number.
case $program in
  SI | BOXINV | POS | SO | QUOTE | ORDBATCH) ;;
  *) echo "no such document program: $program"; exit 2 ;;
esac
case $program in
  SI | BOXINV | POS)
    qty=QS amount=AM numbered=SI
    header() { tabs 1; type_text ACME; tabs 14; }
    before_pick() { :; }
    open_pick() { pick_row 4 '*' type --delay 30 '*'; }
    after_pick() { type_text 2; tabs 1; type_text 2; tabs 1; }
    bring_back() { key '\{f3}' F3; }
    ;;&
  SI)
    menu=11 prints=1
    lines=("BOLT-10|2|29.90" "HAMMER|1|19.99" "TAPE-25|3|29.25")
    line() { type_text "$1"; tabs 2; type_text "$2"; tabs 1; type_text "$2"; tabs 5; }
    ;;
  BOXINV)
    menu=15 prints=1
    # The small carton is a line of its own (box 1) above what it holds.
    lines=("CTN-12|1|1.50" "GLOVE-L|4|26.00" "BOLT-10|2|29.90" "HAMMER|1|19.99")
    line() {
      if [ "$1" = CTN-12 ]; then type_text CTN-12; tabs 1; return; fi
      type_text "$1"; tabs 2; type_text "$2"; tabs 1; type_text "$2"; tabs 6
    }
    ;;
  POS)
    # Enter on the empty customer makes a cash sale; the counter ships what it sells.
    menu=12
    header() { key '\r' Return; type_text CASH; tabs 14; }
    lines=("BOLT-10|2|29.90" "HAMMER|1|19.99" "TAPE-25|3|29.25")
    line() { type_text "$1"; tabs 2; type_text "$2"; tabs 7; }
    after_pick() { type_text 2; tabs 1; }
    ;;
  SO | QUOTE)
    qty=QO
    lines=("BOLT-10|3|44.85" "HAMMER|2|39.98" "TAPE-25|4|39.00")
    # The quantity comes before the item: typed first, the item chosen, and Enter goes on to the
    # next line.
    open_pick() { pick_row 4 '*\t' key --delay 30 asterisk Tab; }
    after_pick() { key '\r' Return; }
    ;;&
  SO)
    menu=13 number=5003 amount=XP numbered=SO
    header() { type_text ACME; tabs 22; }
    line() { type_text "$2"; tabs 2; type_text "$1"; key '\r' Return; }
    before_pick() { type_text 2; tabs 2; }
    # F3 steps back to the order filed last.
    bring_back() { key '\{f3}' F3; }
    ;;
  QUOTE)
    # The demo company has quotation 7001.
    menu=14 number=7002 amount=LP numbered=QN
    header() { tabs 2; type_text ACME; tabs 12; }
    line() { type_text "$2"; tabs 1; type_text "$1"; key '\r' Return; }
    before_pick() { type_text 2; tabs 1; }
    # A filed quotation leaves the cursor on the new one's number.
    bring_back() { type_text "$number"; key '\r' Return; }
    ;;
esac

check menu
if [ "$program" != ORDBATCH ]; then
  tabs "$menu"; key '\r' Return; tell follow; check document
  header; check header
  n=0
  for l in "${lines[@]}"; do
    n=$((n + 1))
    IFS='|' read -r item quantity _ <<<"$l"
    line "$item" "$quantity"; check "line-$n"
  done
  text_of typed
  typed=$(cell "$numbered")
  lines_are "$qty" "$amount" "${lines[@]}"
  # (a) Filed, the new blank document shows none of the lines.
  key '\{f10}' F10; check filed
  text_of filed
  [ "$(cell "$numbered")" != "$typed" ] || { echo "filed, the screen still shows $typed"; exit 1; }
  if ! skip blank; then no_lines IN DS "$qty" "$amount"; fi
  # (b) Brought back, it shows every line as filed: as typed, and as the screen showed it then.
  bring_back; check brought-back
  text_of brought-back
  [ "$(cell "$numbered")" = "$typed" ] ||
    { echo "brought back is \"$(cell "$numbered")\", not the document filed, $typed"; exit 1; }
  if ! skip brought-back; then
    lines_are "$qty" "$amount" "${lines[@]}"
    diff <(grep -E "^(IN|DS|$qty|$amount) [0-9]+( cut)?:" "$work/real/shots/text-typed.txt") \
      <(grep -E "^(IN|DS|$qty|$amount) [0-9]+( cut)?:" "$shown") ||
      { echo "brought back, the lines read otherwise than typed"; exit 1; }
  fi
  # The invoices' form, printed from the record filed (F9), has every line and its amount.
  if [ -n "${prints:-}" ]; then
    key '\{f9}' F9; check printed may-stay
    pdf_made vanta_pdf_00001.pdf
    form=("Invoice $typed")
    for l in "${lines[@]}"; do form+=("${l%%|*}" "${l##*|}"); done
    printed vanta_pdf_00001.pdf "${form[@]}"
  fi
  # (c) A new document: the drill chosen from the pick list on the first line, and the quantity
  # typed next is on its line (two drills at 89.00); the line below stays empty. Esc leaves the
  # filed document (nothing changed), Enter on the menu opens a new one.
  key '\e' Escape; tell wait; check menu-again
  key '\r' Return; tell follow; check new-document
  header; before_pick; check before-pick
  open_pick
  if ! skip picked-caret; then check picked; fi
  after_pick; check quantity-after-pick
  text_of picked
  if ! skip pick; then lines_are "$qty" "$amount" "DRILL-18|2|178.00"; fi
  # Esc on the unfiled document: "Abandon your changes", Y typed into the window's box.
  printf 'answer Y\n' >&5
  key '\e' Escape
  asked abandon-question
  xdotool type --delay 30 y
  tell wait; check menu-at-the-end
else
  # A sales order of three lines for ACME (menu line 14), filed: 5003.
  tabs 13; key '\r' Return; tell follow; check order
  type_text ACME; tabs 22
  for l in "BOLT-10 3" "HAMMER 2" "TAPE-25 4"; do
    type_text "${l#* }"; tabs 2; type_text "${l% *}"; key '\r' Return
  done
  check order-lines
  key '\{f10}' F10; check order-filed
  key '\e' Escape; tell wait; check menu-after-order
  # Three lines down, order processing: ACME's open orders selected (F5), one row each, the
  # demo's 5002 (six of its ten drills open) and 5003; the lines below the list are the current
  # order's, Down goes to the next order.
  tabs 3; key '\r' Return; tell follow; check order-processing
  tabs 5; type_text ACME; tabs 1; key '\{f5}' F5; check selected
  text_of list-5002
  [ "$(cell SO)" = 5002 ] || { echo "the list's first order is \"$(cell SO)\", not 5002"; exit 1; }
  # One row per order with its total: six drills and their tax; the three lines and theirs.
  rows="$(cell NA 1) $(cell IT 1)|$(cell NA 2) $(cell IT 2)|$(cell NA 3)"
  [ "$rows" = "Acme Hardware 572.72|Acme Hardware 132.81|" ] ||
    { echo "the list is not a row for each of the two orders: $rows"; exit 1; }
  lines_are QO LA "DRILL-18|6|534.00"
  key '\{down}' Down; check next-order
  text_of list-5003
  [ "$(cell SO)" = 5003 ] || { echo "the list's second order is \"$(cell SO)\", not 5003"; exit 1; }
  lines_are QO LA "BOLT-10|3|44.85" "HAMMER|2|39.98" "TAPE-25|4|39.00"
  # F10 asks "File now (YES/NO)" in a box over the screen: YES typed into it makes the invoices.
  printf 'answer YES\n' >&5
  key '\{f10}' F10
  asked question
  xdotool type --delay 30 YES
  xdotool key --delay 30 Return
  check invoiced
  key '\e' Escape; tell wait; check menu-after-processing
  # Five lines up, the sales invoice: each invoice made, its number typed on a new invoice and
  # Enter, shows its order's lines.
  for ((i = 0; i < 5; i++)); do key '\{shift-tab}' shift+Tab; done
  check menu-on-the-invoice
  for inv in "1001 DRILL-18|6|534.00" "1002 BOLT-10|3|44.85 HAMMER|2|39.98 TAPE-25|4|39.00"; do
    number=${inv%% *}
    key '\r' Return; tell follow; check "invoice-$number"
    type_text "$number"; key '\r' Return; check "invoice-$number-shown"
    text_of "invoice-$number"
    [ "$(cell SI)" = "$number" ] || { echo "the invoice shown is \"$(cell SI)\", not $number"; exit 1; }
    # shellcheck disable=SC2086
    skip brought-back || lines_are QS AM ${inv#* }
    key '\e' Escape; tell wait; check "menu-after-$number"
  done
fi

finish
echo "$program: the window showed and read every step as headless: pictures and texts in" \
  "$work/real/shots"
