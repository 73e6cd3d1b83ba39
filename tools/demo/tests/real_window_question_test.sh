#!/usr/bin/env bash
# Questions answered in the real window: vanta_host on the SDL back-end under an Xvfb of the
# test's own, typed into with xdotool. A sales invoice is filed and voided: F8 puts the void's
# question up in a box over the invoice (the X window must come to differ from the invoice as it
# was) and V typed into the box voids it. Then a new invoice with a customer typed is left with
# Esc: "Abandon your changes" comes up in a box and Y typed there leaves it. Beside it the same
# steps run headless with the answers scripted; after each step the X window is grabbed (xwd) and
# compared with the headless main window's picture of that step.
#   real_window_question_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
host_timeout=280
source "$(dirname "$0")/real_window_lib.sh"

check menu
# The sales invoice (menu line 12): two boxes of bolts for ACME, filed with F10, shown with F3.
tabs 11; key '\r' Return; tell follow; check invoice
tabs 1; type_text ACME; tabs 14; type_text BOLT-10; tabs 2; type_text 2; tabs 1; type_text 2
tabs 2; check invoice-priced
key '\{f10}' F10; check invoice-filed
key '\{f3}' F3; check invoice-stored
# F8 asks "V = Void, D = Delete, Q = Quit": V typed into the window's box voids the invoice, and
# F3 shows it again, voided, as headless.
printf 'answer V\n' >&5
key '\{f8}' F8
asked void-question
xdotool type --delay 30 v
tell wait
key '\{f3}' F3; check invoice-voided
# A new invoice (Esc leaves the stored one, F3's, as nothing was changed; Enter on the menu
# opens a new one) with a customer typed, then Esc: "Abandon your changes", answered Y in the
# window's box, and the menu comes back.
key '\e' Escape; tell wait; check menu-again
key '\r' Return; tell follow; check new-invoice
tabs 1; type_text RIVERS; tabs 1; check new-invoice-customer
printf 'answer Y\n' >&5
key '\e' Escape
asked abandon-question
xdotool type --delay 30 y
tell wait; check menu-after-abandon

finish

# The window's host asked both questions (the log names each), and answered them from the box.
for q in "V = Void, D = Delete, Q = Quit" "Abandon your changes"; do
  grep -qF "$q" "$work/real/host.log" || { echo "the window's host did not ask \"$q\""; exit 1; }
done
echo "the window answered its questions as headless: pictures in $work/real/shots"
