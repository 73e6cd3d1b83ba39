#!/usr/bin/env bash
# What a real window says, read back as text: vanta_host on the SDL back-end under an Xvfb of the
# test's own, typed into with xdotool, writes the current screen's text (the tour's `text`) after
# each step: the menu's lines, a new invoice, its customer typed, a line typed. Each must come to
# say what the step typed, and say what the same steps run headless say. With presenting
# switched off (VANTA_UI_NO_PRESENT, MODE "stale") the window shows nothing of what was typed,
# and its text must say so.
#   text_test.sh DEMO_COMPANY VANTA_HOST DEMO_SOURCES WORK [shown|stale]
set -euo pipefail
builder=$1 host=$2 sources=$3 work=$4 mode=${5:-shown}
case "$mode" in shown | stale) ;; *) echo "unknown mode '$mode' (shown or stale)"; exit 2 ;; esac

for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done

xvfb_pid= host_pid=
cleanup() {
  exec 7>&- 2>/dev/null || true
  exec 8<&- 2>/dev/null || true
  if [ -n "$host_pid" ]; then kill "$host_pid" 2>/dev/null || true; wait "$host_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work/real/shots" "$work/headless/shots"
timeout 60 "$builder" "$sources" "$work/real/company" >/dev/null
timeout 60 "$builder" "$sources" "$work/headless/company" >/dev/null

# The steps headless, from a tour file: the texts the window must come to say.
cat >"$work/headless/tour.txt" <<'EOF'
open MENU
wait
text 01-menu
keys \t\t\t\t\t\t\t\t\t\t\t\r
follow
wait
text 02-invoice
keys \tACME
wait
text 03-customer
keys \t\t\t\t\t\t\t\t\t\t\t\t\t\tBOLT-10\t\t2\t2\t\t
wait
text 04-line
answer Y
keys \e
wait
EOF
(unset DISPLAY; timeout 120 "$host" --headless --user DEMO --tour "$work/headless/tour.txt" \
  --shots "$work/headless/shots" "$work/headless/company") >"$work/headless/said" \
  2>"$work/headless/host.log" || { echo "the headless steps failed:"; cat "$work/headless/host.log"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/../../../testsupport/xvfb.sh"
start_xvfb "$work"
export DISPLAY=":$display"
extra=()
[ "$mode" = stale ] && extra=(VANTA_UI_NO_PRESENT=1)
dir="$work/real"
mkfifo "$dir/tour" "$dir/said"
env "${extra[@]}" timeout 120 "$host" --sdl --user DEMO --tour "$dir/tour" --shots "$dir/shots" \
  "$dir/company" >"$dir/said" 2>"$dir/host.log" &
host_pid=$!
exec 8<"$dir/said" 7>"$dir/tour"
tell() { printf '%s\n' "$@" >&7; }
heard() {
  local line
  while read -r -t 20 line <&8; do [ "$line" = "$1" ] && return 0; done
  echo "the host did not get to \"$1\""; cat "$dir/host.log"; exit 1
}
keys() { xdotool key --delay 30 "$@"; }
typed() { xdotool type --delay 30 "$1"; }
# The window's text without the clock's minute, which two runs need not share.
plain() { grep -v '^@T:' "$1"; }
step=0
# text NAME LINE: after a step, the window's text NAME must come to hold LINE (the keys may
# still be on their way) and then be the headless text of the step. Stale: it must not.
said() {
  local name=$1 want=$2 tries=0
  step=$((step + 1))
  while :; do
    tries=$((tries + 1))
    tell wait "text $name" "say $step.$tries"
    heard "$step.$tries"
    grep -qxF -- "$want" "$dir/shots/$name.txt" && break
    if [ $tries -ge 25 ] || { [ "$mode" = stale ] && [ $tries -ge 3 ]; }; then
      [ "$mode" = stale ] && return 0
      echo "step $name: the window's text does not say \"$want\":"; cat "$dir/shots/$name.txt"
      exit 1
    fi
    sleep 0.2
  done
  if [ "$mode" = stale ]; then
    echo "with presenting switched off the window's text still says \"$want\": the text reads the surface, not the window"
    exit 1
  fi
  if ! diff <(plain "$dir/shots/$name.txt") <(plain "$work/headless/shots/$name.txt") >"$dir/$name.diff"; then
    echo "step $name: the window says other than headless:"; cat "$dir/$name.diff"; exit 1
  fi
}

tell "open MENU"
win=$(xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
xdotool windowfocus --sync "$win" || true
said 01-menu "SI: Sales invoice: customer, lines, totals, filing"
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Return; tell follow
said 02-invoice "SI: 1001"
keys Tab; typed ACME
said 03-customer "NM: ACME"
keys Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab; typed BOLT-10
keys Tab Tab; typed 2; keys Tab; typed 2; keys Tab Tab
said 04-line "AM 1: 29.90"
tell "answer Y"; keys Escape; tell wait "say end"
heard end
exec 7>&-
rc=0
wait "$host_pid" || rc=$?
host_pid=
[ $rc -eq 0 ] || { echo "vanta_host ended with $rc"; cat "$dir/host.log"; exit 1; }
if [ "$mode" = stale ]; then
  echo "with presenting switched off the window's text said nothing of what was typed"
else
  echo "the window's text said every step as headless: $dir/shots"
fi
