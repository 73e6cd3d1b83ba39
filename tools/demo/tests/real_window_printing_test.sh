#!/usr/bin/env bash
# A sales invoice printed (F9) to a printer that cannot take it, or whose name holds "PDF", in the
# real window: vanta_host on the SDL back-end under an Xvfb of the test's own, typed into with
# xdotool, its messages shown in boxes on the window as a person at it gets them (the tour's
# `messages shown`), and a print server of the test's own (test_cupsd) with an office printer,
# a queue named "MYPDF" and one that rejects jobs. The forms destination names the case's
# printer; the window must say what became of the invoice, read in the window's text (the tour's
# `text`) while the box is up, and nothing may be printed elsewhere: no PDF made, no file in the
# host's current folder, no job on another queue.
#   real_window_printing_test.sh CASE DEMO_COMPANY VANTA_HOST TEST_CUPSD SOURCES WORK
# CASE: stopped (the server stops after the host has started: the office printer is printed to),
# rejecting (the queue that rejects jobs), mypdf (the queue named "MYPDF", which prints it).
set -euo pipefail
case_name=$1 builder=$2 host=$3 cupsd=$4 sources=$5 work=$6
case $case_name in
  stopped) printer=office ;;
  rejecting) printer=closed ;;
  mypdf) printer=MYPDF ;;
  *) echo "no such case: $case_name"; exit 2 ;;
esac
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done
source "$(dirname "$0")/../../../testsupport/xvfb.sh"
host_setup xvfb "$work" shots pdf here
timeout 60 "$builder" "$sources" "$work/company" >/dev/null

# The print server, told what to do on one pipe and answering on another.
queues=(office MYPDF closed)
mkfifo "$work/cups-in" "$work/cups-out"
timeout 280 "$cupsd" office MYPDF --rejecting closed <"$work/cups-in" >"$work/cups-out" &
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
server() { printf '%s\n' "$1" >&4; read -r -t 60 answer <&3 || { echo "the print server did not answer \"$1\""; exit 1; }; }
read -r -t 30 answer <&3 || answer=
[[ "$answer" == "address "* ]] || { echo "the print server did not start: $answer"; exit 1; }
export CUPS_SERVER=${answer#address }

# The host runs in a folder of its own: what it prints must not land there.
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
tabs() { local i; for ((i = 0; i < $1; i++)); do key Tab; done; }
# The window's text now, into shots/NAME.txt (read while a box may be up).
text() { tell "text $1" "say t-$1"; heard "t-$1"; shown="$work/shots/$1.txt"; }
# seen NAME TEXT...: the window comes to show every TEXT (a message's box is drawn on it) within
# 20 s.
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
# unseen TEXT: the text last read does not show TEXT.
unseen() {
  if grep -qF -- "$1" "$shown"; then echo "the window showed \"$1\":"; cat "$shown"; exit 1; fi
}

# The PDF printer writes into a folder of the test's, and nothing opens what it writes.
tell "station ACROBAT PATH = /bin/true" "messages shown" "setting PDF FOLDER = $work/pdf" \
  "setting FORMS DESTINATION = P;$printer" "open MENU"
win=$(xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true
settle
# The sales invoice (the menu's twelfth line): two boxes of bolts for ACME, filed (F10), brought
# back (F3).
tabs 11; key Return; tell follow; settle
tabs 1; typed ACME; tabs 14; typed BOLT-10; tabs 2; typed 2; tabs 1; typed 2; tabs 2; settle
key F10; settle
key F3; settle
text invoice
grep -qF "SI: 1001" "$shown" || { echo "the invoice brought back is not 1001:"; cat "$shown"; exit 1; }

[ "$case_name" = stopped ] && { server stop; [ "$answer" = stopped ] || exit 1; }
# The form prints in the report program's screen, whose box says what became of it.
key F9; tell follow
case $case_name in
  stopped)
    # The printer list made without the server says so first, when it is made now.
    seen said "No print server answers"
    if grep -qF "only the PDF and file printers can be chosen" "$shown"; then
      key Return
      seen said-printer "No print server answers: the printers it has are not there"
    fi
    # Read again until the box is whole: a box just drawn may be read before the window
    # knows it is up, its lines then cut at the cells under it.
    seen said-office "The printer office is not there: the report was not printed."
    key Return
    ;;
  rejecting)
    seen said "The report was not printed on closed:" 'Destination "closed" is not accepting jobs.'
    unseen "jobs.."
    key Return
    ;;
esac
# The report program closes by itself and the invoice takes keys again, with no box over it
# (printed on MYPDF, no box ever comes up).
back=
for ((i = 0; i < 40; i++)); do
  settle
  text "after-$i"
  if grep -q "^outside: " "$shown"; then echo "a box is up:"; cat "$shown"; exit 1; fi
  unseen "Report Done: the PDF"
  # The report program's screen, up until it closes, says the invoice was not printed.
  if [ "$case_name" != mypdf ]; then unseen "Printed 1 invoice"; fi
  grep -qF "SI: 1001" "$shown" && { back=1; break; }
  sleep 0.5
done
[ -n "$back" ] || { echo "the invoice is not back:"; cat "$shown"; exit 1; }

# Nothing went elsewhere: no PDF, nothing in the host's folder, no job on another queue (the
# MYPDF queue has the invoice).
made=$(find "$work/pdf" "$work/here" -mindepth 1)
[ -z "$made" ] || { echo "printed elsewhere: $made"; exit 1; }
if [ "$case_name" != stopped ]; then server idle; [ "$answer" = idle ] || { echo "jobs left"; exit 1; }; fi
for q in "${queues[@]}"; do
  server "printed $q"
  if [ "$case_name" = mypdf ] && [ "$q" = MYPDF ]; then
    [ "$answer" -gt 0 ] || { echo "the invoice was not printed on MYPDF"; exit 1; }
  else
    [ "$answer" = 0 ] || { echo "$answer bytes printed on $q"; exit 1; }
  fi
done

tell "say end"; heard end
exec 7>&-
rc=0; wait "$host_pid" || rc=$?
host_pid=
if [ $rc -ne 0 ]; then echo "the host ended with $rc:"; cat "$work/host.log"; exit 1; fi
echo "$case_name: the window said what became of the invoice, and nothing was printed elsewhere"
