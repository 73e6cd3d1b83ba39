#!/usr/bin/env bash
# The invoice's weights in the real window: on a company that keeps them ("INVOICE WEIGHTS" Y)
# Shift+F9 on the sales invoice opens "INVOICEWEIGHT" in a window of its own under an Xvfb of
# the test's own (xdotool types), which shows the invoice's number, its lines with an item, the
# items without a weight and the total weight (quantity shipped times the item's weight), read
# back from what the window drew; Esc returns to the invoice. On a company that keeps none the
# key opens nothing.
#   real_window_weights_test.sh CASE DEMO_COMPANY VANTA_HOST SOURCES WORK
# CASE: kept (the setting Y) or not-kept (the demo as it is).
set -euo pipefail
case_name=$1 builder=$2 host=$3 sources=$4 work=$5
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done
source "$(dirname "$0")/../../../testsupport/xvfb.sh"
host_setup xvfb "$work" shots
# The demo's sources, with a weight for the bolts (2.25 a box), none for the drill (an item
# without a weight) and, when kept, the setting.
rm -rf "$work/sources"
cp -r "$sources" "$work/sources"
mkdir -p "$work/withhold"
cp "$sources/../withhold/WITHHOLD.TXT" "$work/withhold/"
awk -F"|" -v OFS="|" '/^row BOLT-10 / { $11 = " 2.25 " } /^row DRILL-18 / { $11 = " " } { print }' "$sources/items.txt" \
  >"$work/sources/items.txt"
if [ "$case_name" = kept ]; then echo "setting INVOICE WEIGHTS = Y" >>"$work/sources/company.txt"; fi
timeout 60 "$builder" "$work/sources" "$work/company" >/dev/null

mkfifo "$work/tour" "$work/said"
timeout 240 "$host" --sdl --user DEMO --tour "$work/tour" --shots "$work/shots" "$work/company" \
  >"$work/said" 2>"$work/host.log" &
host_pid=$!
exec 8<"$work/said" 7>"$work/tour"
cleanup() {
  exec 7>&- 8<&- 2>/dev/null || true
  kill "$host_pid" 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT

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
text() { tell "text $1" "say t-$1"; heard "t-$1"; shown="$work/shots/$1.txt"; }
cell() {
  awk -v want="$1" '{ i = index($0, ": "); if (i && substr($0, 1, i - 1) == want) { print substr($0, i + 2); exit } }' "$shown"
}
expect() {
  [ "$(cell "$1")" = "$2" ] || { echo "$1 shows \"$(cell "$1")\", not \"$2\""; cat "$shown"; exit 1; }
}

tell "station ACROBAT PATH = /bin/true" "messages shown" "open MENU"
win=$(DISPLAY=":$display" xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true
settle
# The sales invoice (the menu's twelfth line): ACME, three boxes of bolts and a drill.
tabs 11; key Return; tell follow; settle
tabs 1; typed ACME; tabs 14
typed BOLT-10; tabs 2; typed 3; tabs 1; typed 3; tabs 1; settle
# Down the unit price to the next line, and back along it to its item.
key Down; key shift+Tab shift+Tab shift+Tab shift+Tab
typed DRILL-18; tabs 2; typed 1; tabs 1; typed 1; tabs 1; settle
text invoice
expect "IN 1" BOLT-10
expect "IN 2" DRILL-18
number=$(cell SI)
key shift+F9; settle
case $case_name in
  kept)
    tell follow; settle
    text weights
    grep -qF "Document Weights" "$shown" || { echo "no weights screen"; cat "$shown"; exit 1; }
    expect DN "$number"
    expect LN 2
    expect NW 1
    expect TW 6.75
    key Escape; settle
    text back
    expect "IN 1" BOLT-10
    ;;
  not-kept)
    sleep 1
    text still
    grep -qF "Document Weights" "$shown" && { echo "the weights opened"; cat "$shown"; exit 1; }
    expect "IN 1" BOLT-10
    ;;
  *) echo "no such case: $case_name"; exit 2 ;;
esac

tell "say end"; heard end
exec 7>&-
rc=0; wait "$host_pid" || rc=$?
host_pid=
if [ $rc -ne 0 ]; then echo "the host ended with $rc:"; cat "$work/host.log"; exit 1; fi
echo "$case_name: the window showed the weights as kept"
