#!/usr/bin/env bash
# The check register on the demo company by hand in the real window: vanta_host on the SDL
# back-end under an Xvfb of the test's own, typed into with xdotool from the main menu, beside the
# same steps headless; after each step the X window is grabbed and compared with the headless
# picture of that step, and what the screens show is read back as text against the records. Two
# paychecks filed on the paycheck screen (E100 on check 2001 today, E300 on check 2002 dated
# 12/15/2026), then the report designer: the check register designed on a new form (a page
# header, three columns, a subtotal, the paychecks filtered by the two dates of a launch prompt),
# saved with F10 (the form file byte for byte the one the company ships), run with Shift+F10 from
# its launch screen for the second half of December: the PDF shows the header, check 2001 alone
# and its total.
#   real_window_register_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
host_timeout=560
source "$(dirname "$0")/real_window_lib.sh"
shipped="$sources/forms/CHECKREG.R\$G"
# The register is designed anew: neither company keeps the form it came with (the designer reads
# it only when it is opened).
rm -f "$work/real/company/CHECKREG.R\$G" "$work/headless/company/CHECKREG.R\$G"

# is LABEL [LINE] WANT: the prompt shows WANT in the text last read.
is() {
  local want=${*: -1} got
  got=$(cell "${@:1:$#-1}")
  [ "$got" = "$want" ] || { echo "$(basename "$shown" .txt): $1 ${2:-} shows \"$got\", not \"$want\""; exit 1; }
}
# click LABEL [LINE]: the mouse on the middle of that line of the prompt, as the user clicks it:
# the window's host says where it lies (the tour's `where`), headless it is a `click`.
click() {
  local answer
  printf 'where %s %s\n' "$1" "${2:-1}" >&7
  while read -r -t 60 answer <&8; do [[ "$answer" == "at "* ]] && break; done
  [[ "$answer" == "at "* ]] || { echo "the window's host did not say where $1 ${2:-1} is"; exit 1; }
  set -- "$1" "${2:-1}" $answer
  printf 'click %s %s\n' "$1" "$2" >&5
  xdotool mousemove --window "$win" "$4" "$5" click 1
}
# put LABEL LINE TEXT: a click on that line and TEXT typed there, left with Tab.
# Both hosts have taken the click before the text is typed: a slow host (a sanitizer's build)
# would otherwise take keys typed at once after it into the cell the cursor was in.
clicks=0
put() {
  click "$1" "$2"
  clicks=$((clicks + 1))
  tell wait "say click.$clicks"
  heard 8 "click.$clicks"; heard 6 "click.$clicks"
  type_text "$3"; tabs 1
}
# lines_of FILE: the prompts' lines of a text written by `text`, but the clock's.
# The window's reader marks a cell cut that a box once lay over, and reads a scrolled cell's
# text without one of its blanks, where headless reads neither: what cut cells show is compared
# without their blanks (the form saved holds what was typed, blank for blank). The database
# lines (DB n) hold each host's own company folder, longer than their cells: where a repaint
# clipped to a box ran through one of its characters the window's reader loses that character,
# so they are left out here; the saved form, compared byte for byte, holds the folder.
lines_of() {
  grep -E '^[^ :]+( [0-9]+)?( cut)?:' "$1" | grep -vE '^(@T|outside|DB [0-9]+( cut)?):' | sed -E '/^[^ :]+( [0-9]+)? cut:/{s/ cut:/:/;h;s/^([^:]*: ).*/\1/;x;s/^[^:]*: //;s/ //g;H;x;s/\n//}'
}
# settled NAME: both hosts have taken every key so far: the window's prompts (the screen's text,
# written as text_of writes it) come to read as headless, each host's company folder read as the
# same; the text is then the one `cell` and `is` read. For the steps whose pictures differ: the
# designer's first page shows each host's own folder; the window keeps the frame of the Totals
# cell the mouse left, which headless has drawn away; a few pixels differ where the designer's
# boxes overlap.
settled() {
  local name=text-$1 i real headless
  real="$work/real/shots/$name.txt" headless="$work/headless/shots/$name.txt"
  for ((i = 0; i < 75; i++)); do
    tell wait "text $name" "say $name.$i"
    heard 8 "$name.$i"; heard 6 "$name.$i"
    if [ -s "$real" ] && [ -s "$headless" ] &&
      diff <(lines_of "$headless" | sed "s#$work/headless/#$work/real/#g") <(lines_of "$real") \
        >"$work/real/shots/$name.diff"; then
      shown="$real"
      return 0
    fi
    sleep 0.2
  done
  as_shown "$name"
  echo "$name: the window's lines read otherwise than headless (< headless, > window; $last):"
  cat "$work/real/shots/$name.diff"
  exit 1
}
# as_shown NAME: the X window as it is now grabbed into NAME.png, the picture `asked` then waits
# for the window to come to differ from.
as_shown() {
  xwd -silent -id "$win" -out "$work/real/shots/$1.xwd"
  "$compare" "$work/headless/shots/01-menu.png" "$work/real/shots/$1.xwd" \
    "$work/real/shots/$1.png" >/dev/null 2>&1 || true
  last="$work/real/shots/$1.png"
}
next_page() { key '\{ctrl-tab}' ctrl+Tab; check "$1"; }

check menu
# The menu's line 26, the paycheck: E100 brings his hours, rate and taxes; F10 files check 2001
# and prints it (the company's "PIM").
tabs 25; key '\r' Return; tell follow; check paycheck
type_text E100; key '\r' Return; check paycheck-computed
text_of paycheck-computed
is NO 2001; is NM E100; is GW '1480.00'; is NP '1142.76'
key '\{f10}' F10; check paycheck-filed
pdf_made vanta_pdf_00001.pdf
key '\e' Escape; tell wait; check menu-after-paycheck
# The paycheck again, on check 2002: Maria Santos (E300); three Shift+Tabs back from the
# employee to the check date, 12/15/2026, and on to the period end, the same day.
key '\r' Return; tell follow; check paycheck-again
type_text E300; key '\r' Return; check paycheck-second
key '\{shift-tab}\{shift-tab}\{shift-tab}' shift+Tab shift+Tab shift+Tab
type_text 12152026; tabs 1; type_text 12152026; tabs 1; check paycheck-second-dated
text_of paycheck-second-dated
is NO 2002; is NM E300; is DT 12/15/2026; is ED 12/15/2026
second_net=$(cell NP) second_gross=$(cell GW)
key '\{f10}' F10; check paycheck-second-filed
pdf_made vanta_pdf_00002.pdf
text_of paycheck-second-filed
is NO 2003
tell "filed check 2001 E100 gross 1480.00 net 1142.76" \
  "filed check 2002 E300 gross $second_gross net $second_net"
key '\e' Escape; tell wait; check menu-after-paychecks

# A line down, the report designer on a new form. Its first page shows the company's folder,
# which is each host's own: its pictures differ there, and its texts are compared instead.
# The title, then the file name, which does not exist: "File does not exist - Create it",
# answered Y in the box.
tabs 1; key '\r' Return; tell follow; settled designer
is DIR "$work/real/company"
put TI 1 'Check register'
click FN 1; type_text CHECKREG; settled designer-name-typed
as_shown designer-name-typed
printf 'answer Y\n' >&5
key '\t' Tab
asked create-question
xdotool type --delay 30 y
settled designer-title
is TI 'Check register'; is FN CHECKREG; is DIR "$work/real/company"

# The page header: the title centred on row 1, the page number at column 60 of row 2, a title
# bar from column 1 on row 3.
next_page designer-header-page
put F2 1 1; put C1 1 C; put M1 1 'Check register'
put F2 2 2; put C1 2 60; put D1 2 _PAGE; put M1 2 'Page ###'
put F2 3 3; put C1 3 1; put D1 3 titlebar
check designer-page-header
text_of designer-page-header
is F2 1 1; is C1 1 C; is M1 1 'Check register'; is C1 2 60; is D1 2 _PAGE; is D1 3 'TITLE BAR'

# The body: the check number at column 1, the employee at 12, the net pay at 40 adding up into
# net_total, each with its title.
next_page designer-body-page
put C6 1 1; put D2 1 'CHECK NUMBER OF PJ'; put M2 1 "'XXXXXXXX'"; put T1 1 Check
put C6 2 12; put D2 2 'EMPLOYEE OF PJ'; put M2 2 "'XXXXXXXXXXXXXXXXXXXXXXXXX'"
put T1 2 Employee
put C6 3 40; put D2 3 'NET PAY OF PJ'; put A1 3 net_total; put M2 3 '###,###.##'
put T1 3 'Net pay'
settled designer-columns
is D2 1 'CHECK NUMBER OF PJ'; is D2 2 'EMPLOYEE OF PJ'; is D2 3 'NET PAY OF PJ'
is A1 3 net_total; is T1 3 'Net pay'

# The subtotal at the finish (23), net_total placed under the net pay.
next_page designer-subtotal-page
put N1 1 23; put R2 1 1; put C2 1 12; put D5 1 net_total
put M3 1 'Total of the checks<<x39>>###,###.##'
settled designer-subtotal
is N1 23; is D5 net_total

# The paychecks (PJ) as the select file, the variables, and the filter: the check date from the
# launch screen's first date to its second.
next_page designer-filter-page
put S1 1 PJ; put VT 1 word; put VN 1 netl; put VT 2 unsigned; put VN 2 from_day,to_day
put D7 1 'CHECK DATE OF PJ'; put O2 1 '>='; put D8 1 from_day; put O4 1 AND
put D7 2 'CHECK DATE OF PJ'; put O2 2 '<='; put D8 2 to_day
settled designer-filter
is S1 PJ; is D7 2 'CHECK DATE OF PJ'; is O2 2 '<='; is D8 2 to_day

# The launch screen's two date prompts, and the code that reads them when the report begins (4)
# and the net line of each check before it prints (21).
next_page designer-launch-page
put R3 1 40; put C3 1 20; put WP 1 100; put DP 1 20; put M4 1 'From date'
put R4 1 40; put C4 1 130; put WM 1 100; put DM 1 20; put M5 1 '##/##/####'
put R3 2 70; put C3 2 20; put WP 2 100; put DP 2 20; put M4 2 'To date'
put R4 2 70; put C4 2 130; put WM 2 100; put DM 2 20; put M5 2 '##/##/####'
put FF 1 4; put FC 1 'from_day = datefunc($prompt 01 of rg_report$)'
put FC 2 'to_day = datefunc($prompt 02 of rg_report$)'
put FF 3 21; put FC 3 'netl = word($NET LINE OF PJ$)'
settled designer-launch-prompts
is M4 1 'From date'; is M4 2 'To date'; is FF 3 21

# F10 saves the form: byte for byte the form the company ships.
# The form names the company's database by its path ("{folder}" in the shipped one).
key '\{f10}' F10; settled designer-saved
is @ Change:; is M4 1 'From date'
for side in real headless; do
  cmp <(sed "s#{folder}#$work/$side/company#g" "$shipped") "$work/$side/company/CHECKREG.R\$G" ||
    { echo "the $side host saved a form other than $shipped"; exit 1; }
done

# Shift+F10 runs it: its launch screen over the designer takes the dates of the second half of
# December; F10 prints the register (the checks of 12/16 to 12/31: 2001, not 2002 of 12/15).
key '\{shift-f10}' shift+F10; tell follow follow wait; check register-launch-screen
text_of register-launch-screen
is TITLE 'Check register'; is 01 ''; is 02 ''
type_text 12162026; tabs 1; type_text 12312026; check register-launch-typed
key '\{f10}' F10; check register-printed
text_of register-printed
is 01 12/16/2026; is 02 12/31/2026
pdf_made vanta_pdf_00003.pdf
key '\e' Escape; settled designer-after-register
is @ Change:; is M4 1 'From date'
key '\e' Escape; tell wait; check menu-after-register
finish

# The paychecks printed when filed.
printed vanta_pdf_00001.pdf "Check 2001" "Dana Fields" '$1,142.76'
printed vanta_pdf_00002.pdf "Check 2002" "Maria Santos"
# The register printed: its header and column titles, the row of check 2001 of 12/30 with the
# net it was filed with, not check 2002 of 12/15, and the total of the rows.
form=$(pdftotext -layout "$work/real/shots/vanta_pdf_00003.pdf" -)
printed vanta_pdf_00003.pdf "Check register" "Page   1"
for row in '^Check +Employee +Net pay$' '^2001 +Dana Fields +1,142\.76$' \
  '^ +Total of the checks +1,142\.76$'; do
  grep -qE -- "$row" <<<"$form" || { echo "no row \"$row\" in the register:"; echo "$form"; exit 1; }
done
if grep -qE '^2002 |Maria Santos' <<<"$form"; then
  echo "check 2002 of 12/15 is in the register of 12/16 to 12/31:"; echo "$form"; exit 1
fi
echo "the window filed two paychecks, designed, saved and ran the check register as headless: $work/real/shots"
