#!/usr/bin/env bash
# A sales invoice entered, filed and printed by hand in the real window: vanta_host on the SDL
# back-end under an Xvfb of the test's own, typed into with xdotool as a user would. Beside it the
# same steps run headless on a company made the same way, both hosts fed their tours line by
# line; after each step the X window is grabbed (xwd) and compared with the headless main
# window's picture of that step (the tour's `window`), which must also have changed from the
# step before. At the end the invoice filed in the window is in the PDF it printed.
#   real_window_sale_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
source "$(dirname "$0")/real_window_lib.sh"

# An invoice of two boxes of bolts typed from the menu and filed; F3 steps back to it; F9 prints
# its form, which leaves the invoice on the screen as it was.
bolt_invoice_filed
key '\{f3}' F3; check invoice-stored
key '\{f9}' F9; check invoice-printed may-stay
# As a user would, wait for the form to come out before going on.
pdf_made vanta_pdf_00001.pdf
# Esc leaves it: the menu again.
key '\e' Escape; tell wait; check menu-again

finish

# The invoice printed from the window: the first of the new company, its customer, line, total.
printed vanta_pdf_00001.pdf "INVOICE" "Invoice 1001" "Customer ACME" "BOLT-10" "29.90" "32.07"
echo "the window showed every step as headless: pictures in $work/real/shots"
