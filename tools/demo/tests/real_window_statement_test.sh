#!/usr/bin/env bash
# The demo's balance sheet printed from the statement screen (FINRPT) in the real window:
# vanta_host on the SDL back-end under an Xvfb of the test's own, typed into with xdotool, and a
# print server of the test's own (test_cupsd). The form's name and the last day of its column
# are typed and F3 prints: the window says what was printed and shows the last page's rows, read
# in the window's text (the tour's `text`), and the statement is a PDF in the PDF folder whose
# text (pdftotext) has its headings and totals.
#   real_window_statement_test.sh DEMO_COMPANY VANTA_HOST TEST_CUPSD SOURCES WORK
set -euo pipefail
builder=$1 host=$2 cupsd=$3 sources=$4 work=$5
for tool in Xvfb xdotool pdftotext; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done
source "$(dirname "$0")/../../../testsupport/xvfb.sh"
host_setup xvfb "$work" shots pdf here
timeout 60 "$builder" "$sources" "$work/company" >/dev/null

mkfifo "$work/cups-in" "$work/cups-out"
timeout 280 "$cupsd" office <"$work/cups-in" >"$work/cups-out" &
cups_pid=$!
exec 4>"$work/cups-in" 3<"$work/cups-out"
host_pid=
cleanup() {
  exec 7>&- 8<&- 2>/dev/null || true
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  exec 4>&- 3<&- 2>/dev/null || true
  wait "$cups_pid" 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT
answer=
read -r -t 30 answer <&3 || answer=
[[ "$answer" == "address "* ]] || { echo "the print server did not start: $answer"; exit 1; }
export CUPS_SERVER=${answer#address }

mkfifo "$work/tour" "$work/said"
(cd "$work/here" && exec timeout 240 "$host" --sdl --user DEMO --tour "$work/tour" \
  --shots "$work/shots" "$work/company") >"$work/said" 2>"$work/host.log" &
host_pid=$!
exec 8<"$work/said" 7>"$work/tour"

tell() { printf '%s\n' "$@" >&7; }
heard() {
  local line
  while read -r -t 60 line <&8; do [ "$line" = "$1" ] && return 0; done
  echo "the host did not get to \"$1\""; cat "$work/host.log"; exit 1
}
n=0
settle() { n=$((n + 1)); tell wait "say w$n"; heard "w$n"; }
key() { xdotool key --delay 40 "$@"; }
typed() { xdotool type --delay 40 "$1"; }
text() { tell "text $1" "say t-$1"; heard "t-$1"; shown="$work/shots/$1.txt"; }
# seen NAME TEXT...: the window comes to show every TEXT within 20 s.
seen() {
  local name=$1 i want missing
  shift
  for ((i = 0; i < 40; i++)); do
    text "$name-$i"
    missing=
    for want in "$@"; do grep -qF -- "$want" "$shown" || { missing=$want; break; }; done
    [ -z "$missing" ] && { cp "$shown" "$work/shots/$name.txt"; return 0; }
    sleep 0.5
  done
  tell "window $name-not-seen" "say p-$name"; heard "p-$name"
  echo "the window did not show \"$missing\" (its picture: $work/shots/$name-not-seen.png); it showed:"
  cat "$shown"; exit 1
}

tell "station ACROBAT PATH = /bin/true" "messages shown" "setting PDF FOLDER = $work/pdf" \
  "setting FORMS DESTINATION = A P;Vanta PDF" "open FINRPT"
win=$(xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true
settle
seen start "Type the form and the days of its columns; F3 prints."
# The form, past the first day (a balance column counts from the first posting), the last day.
typed BALANCE; key Tab; key Tab; typed 12312026; settle
key F3; settle
seen printed "Printed Balance sheet: 13 lines." "!R13: Total assets" "!R2: Balance sheet"
tell "window printed" "say p-printed"; heard "p-printed"

pdf=
for ((i = 0; i < 100; i++)); do
  pdf=$(find "$work/pdf" -name '*.pdf' | head -1)
  [ -n "$pdf" ] && [ -s "$pdf" ] && break
  sleep 0.1
done
[ -n "$pdf" ] || { echo "no PDF in $work/pdf"; exit 1; }
sleep 0.5
pdftotext -layout "$pdf" "$work/statement.txt"
for want in "Demo Hardware" "Balance sheet" "ASSETS" "Cash in bank" "Total assets" \
  "LIABILITIES AND EQUITY" "Earnings of the period" "Total liabilities and equity"; do
  grep -qF -- "$want" "$work/statement.txt" || { echo "the PDF lacks \"$want\":"; cat "$work/statement.txt"; exit 1; }
done
# A company without postings: every total is 0.00.
grep -E "Total assets +0\.00$" "$work/statement.txt" >/dev/null ||
  { echo "the assets are not 0.00:"; cat "$work/statement.txt"; exit 1; }

# F9 closes the screen.
key F9; settle
tell "say end"; heard end
exec 7>&-
rc=0; wait "$host_pid" || rc=$?
host_pid=
if [ $rc -ne 0 ]; then echo "the host ended with $rc:"; cat "$work/host.log"; exit 1; fi
echo "the window said the balance sheet was printed, and the PDF holds it: $work"
