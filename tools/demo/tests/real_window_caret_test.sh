#!/usr/bin/env bash
# The caret in the real window: vanta_host on the SDL back-end under an Xvfb of the test's own,
# the sales invoice's customer typed into with xdotool. After each step the X window is grabbed
# (xwd), compared with the headless main window's picture of that step, and the caret found in
# the grab: in the field in the focus box, behind the text typed, moving on as more is typed and
# with Left, Home, End and Backspace, and gone from the field once Tab leaves it. The grabs stay
# in WORK/real/shots.
#   real_window_caret_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
source "$(dirname "$0")/real_window_lib.sh"
finder="$here/caret_in_field.py"

# caret_at WHERE: the caret of the last grab stands there in the focus box (caret_in_field.py);
# sets caret_x and the box (box_l box_t box_r box_b).
caret_at() {
  local said
  said=$(python3 "$finder" "$work/real/shots/$(printf '%02d' $step)-$last_step.png" "$@") || {
    echo "step $step ($last_step): $said"; exit 1; }
  read -r _ caret_x _ _ _ _ box_l box_t box_r box_b _ <<<"$said"
  echo "step $step ($last_step): $said"
}
step_named() { last_step=$1; check "$@"; }

step_named menu
tabs 11; key '\r' Return; tell follow; step_named invoice
# Tab to the customer: the caret at the empty field's left.
tabs 1; step_named customer; caret_at start
start_x=$caret_x
type_text AC; step_named typed-ac; caret_at end
ac_x=$caret_x
[ "$ac_x" -gt "$start_x" ] || { echo "the caret stayed at $ac_x as AC was typed"; exit 1; }
type_text ME; step_named typed-acme; caret_at end
acme_x=$caret_x
[ "$acme_x" -gt "$ac_x" ] || { echo "the caret did not move on with ME ($ac_x, $acme_x)"; exit 1; }
# Left twice: between C and M, where it stood after AC.
key '\{left}\{left}' Left Left; step_named left-left; caret_at inside
[ "$caret_x" -eq "$ac_x" ] || { echo "Left twice put the caret at $caret_x, not $ac_x"; exit 1; }
key '\{home}' Home; step_named home; caret_at start
key '\{end}' End; step_named end; caret_at end
[ "$caret_x" -eq "$acme_x" ] || { echo "End put the caret at $caret_x, not $acme_x"; exit 1; }
key '\b' BackSpace; step_named backspace; caret_at end
[ "$caret_x" -lt "$acme_x" ] || { echo "Backspace left the caret at $caret_x"; exit 1; }
type_text E; step_named typed-e; caret_at end
[ "$caret_x" -eq "$acme_x" ] || { echo "E typed again put the caret at $caret_x"; exit 1; }
# Tab leaves the customer: the caret is in the next field, none is left in the one left.
customer="$box_l,$box_t,$box_r,$box_b"
key '\t' Tab; step_named left-field; caret_at start --not-in "$customer"
# Esc leaves the invoice (its changes given up) and the menu is back.
printf 'answer Y\n' >&5
key '\e' Escape
asked abandon
xdotool type --delay 30 y
tell wait; step_named menu-again

finish
echo "the caret stood and moved in the real window as typed: pictures in $work/real/shots"
