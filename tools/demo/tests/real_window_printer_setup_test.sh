#!/usr/bin/env bash
# The printer set-up in the real window: vanta_host on the SDL back-end under an Xvfb of the
# test's own, typed into and clicked with xdotool, and a print server of the test's own
# (test_cupsd) with two queues. In the set-up screen the user picks the queue "annex" from the
# printer list, names the definition "Wide annex", gives it two copies, legal paper and
# landscape and saves; the invoice printed (F9) on "Wide
# annex" reaches the server as a job of two copies on legal paper in landscape. Then the
# station id is set in the set-up; the host is started again, and the id set before is the
# station's id (the set-up's Reset shows it).
#   real_window_printer_setup_test.sh DEMO_COMPANY VANTA_HOST TEST_CUPSD SOURCES WORK
set -euo pipefail
builder=$1 host=$2 cupsd=$3 sources=$4 work=$5
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done
source "$(dirname "$0")/../../../testsupport/xvfb.sh"
host_setup xvfb "$work" shots here config
# The demo company, its user a system operator (who alone may set the station id).
cp -r "$sources" "$work/sources"
mkdir -p "$work/withhold"
cp "$sources/../withhold/WITHHOLD.TXT" "$work/withhold/"
printf 'user DEMO right 64 0 8000\n' >>"$work/sources/company.txt"
timeout 60 "$builder" "$work/sources" "$work/company" >/dev/null
# The station's settings go into a folder of the test's.
export XDG_CONFIG_HOME=$work/config

mkfifo "$work/cups-in" "$work/cups-out"
timeout 280 "$cupsd" office annex <"$work/cups-in" >"$work/cups-out" &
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

run=0
start_host() {
  run=$((run + 1))
  rm -f "$work/tour" "$work/said"
  mkfifo "$work/tour" "$work/said"
  (cd "$work/here" && exec timeout 200 "$host" --sdl --user DEMO --tour "$work/tour" \
    --shots "$work/shots" "$work/company") >"$work/said" 2>"$work/host$run.log" &
  host_pid=$!
  exec 8<"$work/said" 7>"$work/tour"
}
stop_host() {
  tell "say end"; heard end
  exec 7>&-
  local rc=0
  wait "$host_pid" || rc=$?
  host_pid=
  exec 8<&-
  [ $rc -eq 0 ] || { echo "the host ended with $rc:"; cat "$work/host$run.log"; exit 1; }
}
tell() { printf '%s\n' "$@" >&7; }
heard() {
  local line
  while read -r -t 60 line <&8; do [ "$line" = "$1" ] && return 0; done
  echo "the host did not get to \"$1\""; cat "$work/host$run.log"; exit 1
}
n=0
settle() { n=$((n + 1)); tell wait "say w$n"; heard "w$n"; }
key() { xdotool key --delay 40 "$@"; }
typed() { xdotool type --delay 40 "$1"; }
tabs() { local i; for ((i = 0; i < $1; i++)); do key Tab; done; }
text() { tell "text $1" "say t-$1"; heard "t-$1"; shown="$work/shots/$1.txt"; }
# has NAME LINE...: the window's text NAME holds every LINE.
has() {
  local name=$1 want
  shift
  for want in "$@"; do
    grep -qxF -- "$want" "$work/shots/$name.txt" || { echo "the window does not show \"$want\":"; cat "$work/shots/$name.txt"; exit 1; }
  done
}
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
  echo "the window did not show \"$missing\"; it showed:"; cat "$shown"; exit 1
}
window() {
  win=$(xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
  [ -n "$win" ] || { echo "no window"; exit 1; }
  xdotool windowfocus --sync "$win" || true
}
# The set-up screen stands at the window's top left: its prompts are clicked where they are.
click() { xdotool mousemove --window "$win" "$1" "$2" click 1; sleep 0.3; settle; }
field() { click "$1" "$2"; key End BackSpace BackSpace BackSpace BackSpace BackSpace; typed "$3"; settle; }

start_host
tell "messages shown" "setting FORMS DESTINATION = P;Wide annex" "open PRINTERS"
window
settle
# Printers... (P, then space presses it): the print server's queues, annex first.
key p; settle; key space; sleep 1
tell "list printers" "say l"; heard l
grep -qxF annex "$work/shots/printers.txt" || { echo "annex is not listed:"; cat "$work/shots/printers.txt"; exit 1; }
key Return; sleep 1
window  # the list's window had the keys
settle
field 200 129 "Wide annex"
field 460 285 2
field 470 129 1400
click 140 233; typed X; key Tab; settle
text chosen
has chosen "DEVICE: annex" "DESC: Wide annex" "COPIES: 2" "PLENGTH: 1400" \
  "LANDSCAPE: X"
# Save, then leave the set-up.
click 210 413; key Return; sleep 1; settle
text saved
if grep -q '^outside: ' "$work/shots/saved.txt"; then echo "a box is up after saving:"; cat "$work/shots/saved.txt"; exit 1; fi
key Escape; settle

# The invoice on the menu's twelfth line, printed with F9 on "Wide annex".
tell "open MENU"
settle
tabs 11; key Return; tell follow; settle
tabs 1; typed ACME; tabs 14; typed BOLT-10; tabs 2; typed 2; tabs 1; typed 2; tabs 2; settle
key F10; settle
key F3; settle
key F9; tell follow
sleep 3
server idle
server "job annex"
job=$answer
for want in media=na_legal_8.5x14in orientation-requested=landscape copies=2; do
  if [[ " $job " != *" $want "* ]]; then
    echo "the job on annex has not $want: \"$job\"; the window shows:"
    text printed; cat "$shown"; exit 1
  fi
done
server "printed office"
[ "$answer" = 0 ] || { echo "$answer bytes printed on office"; exit 1; }

# The station id, set in the set-up (a system operator's, asked and answered yes).
tell back back "open PRINTERS"
window
settle
field 165 155 ST7
click 268 157; key Return
seen asked "Set the ID of this computer to" "ST7"
key y; settle
key Escape; settle
stop_host

# Started again: the station id is the one set.
start_host
tell "messages shown" "open PRINTERS"
window
settle
click 505 413; key Return; settle
text reset
has reset "STATION: ST7"
stop_host
echo "the definition's paper, orientation and copies went with the job; the station id stayed"
