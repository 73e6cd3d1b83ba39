#!/usr/bin/env bash
# Payroll on the demo company by hand in the real window: vanta_host on the SDL back-end under an
# Xvfb of the test's own, typed into with xdotool from the main menu, beside the same steps
# headless; after each step the X window is grabbed and compared with the headless picture of
# that step, and what the screens show is read back as text against the company's records (the
# tour's `filed ticket|check|ytd`, which also write what they read into the shots folder). Sam
# Keller's time ticket keyed with a line on job 91 and a long day split into overtime; batch
# paychecks made with F4, the first paycheck given a memo and fewer hours, filed with "YES"
# (checks 2001-2004, the tickets marked paid by them, each employee's year to date); the checks
# of those numbers printed through "zrk106" started from the Task box (Shift+F1), each page
# naming its employee and net.
#   real_window_payroll_test.sh DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK
host_timeout=440
source "$(dirname "$0")/real_window_lib.sh"

shopt -s extglob
fail() { echo "$*"; exit 1; }
# is LABEL [LINE] WANT: the prompt shows WANT in the text last read.
is() {
  local want=${*: -1} got
  got=$(cell "${@:1:$#-1}")
  [ "$got" = "$want" ] || fail "$(basename "$shown" .txt): $1 ${2:-} shows \"$got\", not \"$want\""
}
# plain TEXT: a number as the records' read-back writes it ("1,142.50" -> "1142.5", ".00" -> "0").
plain() {
  local t=${1//[ ,\$]/}
  [[ $t == *.* ]] && { t=${t%%+(0)}; t=${t%.}; }
  [ -z "$t" ] && t=0
  [[ $t == .* ]] && t=0$t
  printf '%s' "$t"
}
# record FILE LABEL: what the read-back FILE (filed-*.txt of the window's shots) says for LABEL.
record() {
  local file="$work/real/shots/$1"
  [ -s "$file" ] || fail "the window's host read nothing back into $1"
  awk -v want="$2" 'index($0, want ": ") == 1 { print substr($0, length(want) + 3); exit }' "$file"
}
# shows_record FILE LABEL [LINE] [RECORD-LABEL]: the screen's number under LABEL (line LINE) is
# the record's; shows_text the same for a text (a date without its slashes).
shows_record() {
  local file=$1 label=$2 line=${3:-} as=${4:-$2${3:+ $3}} got want
  got=$(plain "$(cell "$label" $line)")
  want=$(plain "$(record "$file" "$as")")
  [ "$got" = "$want" ] ||
    fail "$(basename "$shown" .txt): $label ${line} shows $got, $file holds $as $want"
}
shows_text() {
  local file=$1 label=$2 line=${3:-} as=${4:-$2${3:+ $3}} got want
  got=$(cell "$label" $line)
  want=$(record "$file" "$as")
  [ "$label" = DT ] && got=${got//\//}
  [ "$got" = "$want" ] ||
    fail "$(basename "$shown" .txt): $label ${line} shows \"$got\", $file holds $as \"$want\""
}
# filed WHAT: both hosts read WHAT back from their records (the tour's `filed`); a host that
# finds them otherwise logs "filed: refused" and why.
filed_n=0
filed() {
  local side
  filed_n=$((filed_n + 1))
  tell "filed $*" "say filed-$filed_n"
  heard 8 "filed-$filed_n"
  heard 6 "filed-$filed_n"
  for side in real headless; do
    ! grep -F "filed: refused" "$work/$side/host.log" ||
      fail "the $side host's records are not: $*"
  done
}

check menu
# Eighteen lines down, the time ticket: Sam Keller (E400) for the period of 12/14 to 12/27/2026.
# Line 1, six hours of installation (the labor item INSTALL) on the job 91, the account typed
# with the job after a "+".
tabs 18; key '\r' Return; tell follow; check time-ticket
type_text E400; tabs 1; type_text 12142026; tabs 1; type_text 12272026; tabs 2; type_text 122126
tabs 2; type_text INSTALL; tabs 3; type_text 6.00; tabs 5; type_text 6100+91; key '\r' Return
check time-ticket-job-line
text_of time-ticket-job-line
is NM E400; is SD 12/14/2026; is ED 12/27/2026; is DT 1 12/21/26; is CA 1 INSTALL
is UN 1 '6.00'; is RT 1 '20.00'; is GL 1 6100+91; is DS 1 'Installation labor'
# Line 2, ten hours in the shop on 12/22 (the account 6100 typed over the job's, which the line
# above gives it): two of them over the day's eight, and the screen asks "Overtime this date -
# make O/T line"; Y typed into the window's box (headless: scripted) splits it.
type_text 122226; tabs 10; type_text 6100; tabs 11; key '\{down}' Down; type_text 10.00
printf 'answer Y\n' >&5
key '\t' Tab
asked overtime-question
xdotool type --delay 30 y
tell wait
check time-ticket-overtime
text_of time-ticket-overtime
is DT 2 12/22/26; is DT 3 12/22/26; is UN 2 '8.00'; is UN 3 '2.00'; is RT 2 '20.00'
is RT 3 '30.00'; is CD 3 1; is GL 2 6100; is GL 3 6100; is TH '16.00'; is TW '340.00'
key '\{f10}' F10; check time-ticket-filed
text_of time-ticket-filed
is NM ''; is UN 1 ''; is TH '.00'
# The ticket as filed, unpaid: each line's hours, rate, pay code and account as the screen showed
# them before F10, and its totals.
filed ticket E400 12/14/2026 12/27/2026 INSTALL 6.00 20.00 - 6100+91 - 8.00 20.00 - 6100 \
  - 2.00 30.00 1 6100 unpaid
shown="$work/real/shots/text-time-ticket-overtime.txt"
for n in 1 2 3; do
  for label in UN RT; do shows_record filed-ticket-E400.txt $label $n; done
  for label in DT CD GL; do shows_text filed-ticket-E400.txt $label $n; done
done
shows_record filed-ticket-E400.txt TH; shows_record filed-ticket-E400.txt TW
[ "$(record filed-ticket-E400.txt CH)" = "" ] || fail "the new ticket is paid already"
key '\e' Escape; tell wait; check menu-after-time-ticket

# Six lines on, batch paychecks on check 2001: the pay end date of the period, F4 makes the batch
# of every employee of the demo's state and pay frequency (standard hours, salary, or unpaid
# tickets).
tabs 6; key '\r' Return; tell follow; check batch-paychecks
text_of batch-paychecks
is NO 2001; is ST WI; is PF B
tabs 1; type_text 12272026; tabs 1; key '\{f4}' F4; check batch-selected
text_of batch-selected
is PE 12/27/2026; is LE 1 'Dana Fields'; is LE 2 'Lee Porter'; is LE 3 'Sam Keller'
is LE 4 'Maria Santos'; is LE 5 ''; is LG 1 '1480.00'; is LG 2 '946.00'; is LG 3 '340.00'
is LG 4 '2000.00'; is LN 1 '1142.76'
# F2 opens the highlighted paycheck, Dana's, on her 80 standard hours; Shift+Tab goes back from
# the hours to the memo, typed; Tab, and her hours become 76 (typed in hundredths), her gross,
# taxes, pre-tax deduction and net computed anew; F2 goes back to the list.
key '\{f2}' F2; check batch-paycheck
text_of batch-paycheck
is EM 'E100 - Dana Fields'; is MM ''; is UN 1 '80.00'; is DA 1 '1480.00'; is NT '1142.76'
key '\{shift-tab}' shift+Tab; type_text 'Inventory count 12/23'; tabs 1
type_text 7600; tabs 1
check batch-paycheck-edited
text_of batch-paycheck-edited
is MM 'Inventory count 12/23'; is UN 1 '76.00'; is RT 1 '18.50'; is DA 1 '1406.00'
is FA 1 '70.30'; is TE '1406.00'; is NT '1088.31'
key '\{f2}' F2; check batch-list-again
text_of batch-list-again
is LE 1 'Dana Fields'; is LG 1 '1406.00'; is LN 1 '1088.31'; is LN 2 '775.31'; is BN '3767.00'
cp "$shown" "$work/real/shots/batch-list.txt"
# F10 asks "File now? ({YES}/{NO})": YES typed into the window's box and Enter files the batch.
printf 'answer YES\n' >&5
key '\{f10}' F10
asked file-question
xdotool type --delay 30 YES
xdotool key --delay 30 Return
tell wait
check batch-filed
text_of batch-filed
is NO 2005; is LE 1 ''; is BN '.00'
# The paychecks as filed, numbered from 2001 in the list's order, each the employee, gross and
# net its row of the list showed after the edit (Dana's with the memo typed); the tickets they
# paid marked paid by them; each employee's year to date the check's.
filed check 2001 E100 gross 1406.00 net 1088.31 memo Inventory count 12/23
filed check 2002 E200 gross 946.00 net 775.31
filed check 2003 E400 gross 340.00 net 298.69
filed check 2004 E300 gross 2000.00 net 1604.69
filed ticket E400 12/14/2026 12/27/2026 paid 2003
filed ticket E200 12/14/2026 12/27/2026 paid 2002
filed ytd E100 gross 1406.00 net 1088.31
filed ytd E200 gross 946.00 net 775.31
filed ytd E400 gross 340.00 net 298.69
filed ytd E300 gross 2000.00 net 1604.69
shown="$work/real/shots/batch-list.txt"
row=0
for pair in 2001:E100 2002:E200 2003:E400 2004:E300; do
  row=$((row + 1)) number=${pair%:*} code=${pair#*:}
  [ "$(record filed-check-$number.txt employee)" = "$code" ] || fail "check $number is not $code's"
  shows_text filed-check-$number.txt LE $row name
  shows_record filed-check-$number.txt LG $row gross
  shows_record filed-check-$number.txt LN $row net
  for what in gross net; do
    [ "$(record filed-ytd-$code.txt $what)" = "$(record filed-check-$number.txt $what)" ] ||
      fail "$code's year to date $what is not check $number's"
  done
done
shown="$work/real/shots/text-batch-paycheck-edited.txt"
shows_text filed-check-2001.txt MM '' memo
for paid in E400:2003 E200:2002; do
  [ "$(record "filed-ticket-${paid%:*}.txt" CH)" = "${paid#*:}" ] ||
    fail "${paid%:*}'s ticket is not marked paid by check ${paid#*:}"
done
key '\e' Escape; tell wait; check menu-after-batch

# Shift+F1, the Task box: "run zrk106" opens the checks' program. The numbers the batch assigned,
# F3 asks "Print 4 checks?", Y prints them, one a page; F9 closes it.
key '\{shift-f1}' shift+F1; tell wait
type_text 'run zrk106'; key '\r' Return; tell follow; check checks
type_text 2001; tabs 2; type_text 2004; tabs 1; check checks-typed
text_of checks-typed
is FROM 2001; is TO 2004; is '!PG' zrk106
key '\{f3}' F3; check checks-asked
text_of checks-asked
is '!ST' 'Print 4 checks?'
type_text Y; check checks-printed
text_of checks-printed
is '!ST' 'Printed 4 checks.'; is '!ND' '4 of 4'; is '!MS' 'Check 2004'
# Each check is printed as a PDF of its own.
pdfs=(vanta_pdf_00001.pdf vanta_pdf_00002.pdf vanta_pdf_00003.pdf vanta_pdf_00004.pdf)
for pdf in "${pdfs[@]}"; do pdf_made $pdf; done
key '\{f9}' F9; tell wait; check menu-after-checks
finish

# Each check's page names its employee and the net filed, as a check writes it.
money() {
  awk -v v="$1" 'BEGIN {
    split(sprintf("%.2f", v), p, "."); w = p[1]; s = ""
    while (length(w) > 3) { s = "," substr(w, length(w) - 2) s; w = substr(w, 1, length(w) - 3) }
    printf "$%s%s.%s", w, s, p[2]
  }'
}
pages=$(for pdf in "${pdfs[@]}"; do pdftotext -layout "$work/real/shots/$pdf" -; done)
for number in 2001 2002 2003 2004; do
  page=$(awk -v RS='\f' -v want="Check $number" 'index($0, want) { print; exit }' <<<"$pages")
  [ -n "$page" ] || fail "no page of check $number in ${pdfs[*]}"
  net=$(money "$(record filed-check-$number.txt net)")
  for want in "$(record filed-check-$number.txt name)" "$net"; do
    grep -qF -- "$want" <<<"$page" || fail "check $number's page has no \"$want\":"$'\n'"$page"
  done
done
# The window's host asked both questions, answered in its boxes, and said the numbers assigned.
for said in "Overtime this date - make O/T line" "File now? ({YES}/{NO})" \
  "Starting: 2001          Ending: 2004"; do
  grep -qF -- "$said" "$work/real/host.log" || fail "the window's host did not say \"$said\""
done
echo "the window keyed the ticket, paid the batch and printed its checks as headless, each as" \
  "filed: $work/real/shots"
