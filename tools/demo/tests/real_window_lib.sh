# Sourced by the real-window tests of the demo (real_window_*_test.sh): vanta_host on the SDL
# back-end under an Xvfb of the test's own, typed into with xdotool as a user would, beside the
# same steps headless on a company made the same way, both hosts fed their tours line by line.
# After each step (`check`) the X window is grabbed (xwd) and compared with the headless main
# window's picture of that step (the tour's `window`), which must also have changed from the step
# before. The sourcing script gives its arguments on (DEMO_COMPANY VANTA_HOST WINDOW_COMPARE
# DEMO_SOURCES WORK) and may set host_timeout (seconds) first, and company_sources (the folder
# the company is made from, DEMO_SOURCES unless given) with company_lib (a product library the
# builder gives it, --lib) for another company than the demo's.
set -euo pipefail
builder=$1 host=$2 compare=$3 sources=$4 work=$5
company_sources=${company_sources:-$sources}
company_lib=${company_lib:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
host_timeout=${host_timeout:-240}
differ="$here/png_differ.py"

for tool in Xvfb xdotool xwd pdftotext; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
done

xvfb_pid= real_pid= headless_pid=
cleanup() {
  exec 5>&- 6<&- 7>&- 8<&- 2>/dev/null || true
  for p in $real_pid $headless_pid $xvfb_pid; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work/real/shots" "$work/headless/shots" "$work/config" "$work/real/config" \
  "$work/headless/config"
# The PDF printer is told the file it writes next through its settings file in the configuration
# folder: the test's own, and each host's own, since both print at the same moment.
export XDG_CONFIG_HOME="$work/config"
builder_args=()
[ -z "$company_lib" ] || builder_args=(--lib "$company_lib")
timeout 60 "$builder" "${builder_args[@]}" "$company_sources" "$work/real/company" >/dev/null
timeout 60 "$builder" "${builder_args[@]}" "$company_sources" "$work/headless/company" >/dev/null

source "$(dirname "${BASH_SOURCE[0]}")/../../../testsupport/xvfb.sh"
start_xvfb "$work"

# Each host reads its tour from a pipe and says on another how far it has come. Both date their
# documents 12/30/2026, as the demo's tour does, whatever day the test runs on.
for side in real headless; do mkfifo "$work/$side/tour" "$work/$side/said"; done
DISPLAY=":$display" XDG_CONFIG_HOME="$work/real/config" timeout "$host_timeout" "$host" --sdl \
  --user DEMO --work-date 12/30/2026 --tour "$work/real/tour" --shots "$work/real/shots" \
  "$work/real/company" >"$work/real/said" 2>"$work/real/host.log" &
real_pid=$!
exec 8<"$work/real/said" 7>"$work/real/tour"
(unset DISPLAY; export XDG_CONFIG_HOME="$work/headless/config"
  exec timeout "$host_timeout" "$host" --headless --user DEMO --work-date 12/30/2026 \
  --tour "$work/headless/tour" --shots "$work/headless/shots" "$work/headless/company") \
  >"$work/headless/said" 2>"$work/headless/host.log" &
headless_pid=$!
exec 6<"$work/headless/said" 5>"$work/headless/tour"

# tell LINES...: to both hosts; heard FD TEXT: until that host said TEXT.
tell() { printf '%s\n' "$@" >&7; printf '%s\n' "$@" >&5; }
heard() {
  local fd=$1 line
  while read -r -t 60 line <&"$fd"; do [ "$line" = "$2" ] && return 0; done
  echo "the host did not get to \"$2\""; cat "$work/real/host.log" "$work/headless/host.log"
  host_stacks
  return 1
}
# Where each thread of both hosts waits (each host runs under timeout, whose child it is).
host_stacks() {
  command -v gdb >/dev/null || return 0
  local side pid
  for side in real:$real_pid headless:$headless_pid; do
    for pid in $(pgrep -P "${side#*:}"); do
      echo "the ${side%%:*} host's threads:"
      gdb -p "$pid" -batch -ex "thread apply all bt 30" 2>&1 | grep -E "^Thread|^#" || true
    done
  done
}
# The headless host takes the step's keys from its tour (`keys`); the real one from xdotool.
both_keys() {
  printf 'keys %s\n' "$1" >&5
  shift
  xdotool "$@"
}

# pdf_made NAME: a printed form is written while the screen goes on; until the window's host has
# written the whole PDF NAME into its shots folder (there, readable, no longer growing; 30 s at
# most), as a user waits for the printer.
pdf_made() {
  local pdf="$work/real/shots/$1" size=-1 now i
  for ((i = 0; i < 150; i++)); do
    now=$(stat -c %s "$pdf" 2>/dev/null || echo 0)
    [ "$now" -gt 0 ] && [ "$now" = "$size" ] && pdftotext "$pdf" - >/dev/null 2>&1 && return 0
    size=$now
    sleep 0.2
  done
  echo "the window did not print $1"
  return 1
}
# printed NAME TEXT...: the window's PDF NAME holds every TEXT.
printed() {
  local pdf="$work/real/shots/$1" form want
  shift
  [ -s "$pdf" ] || { echo "the window printed no $pdf"; exit 1; }
  form=$(pdftotext -layout "$pdf" -)
  for want in "$@"; do
    grep -qF -- "$want" <<<"$form" || { echo "not in $pdf: $want"; exit 1; }
  done
}
# asked NAME: a question box comes up in the real window after a key: the X window comes to
# differ from the headless picture of the step before (the screen as it was); its grab is kept
# as NAME.png.
asked() {
  local name=$1 i
  for ((i = 0; i < 100; i++)); do
    xwd -silent -id "$win" -out "$work/real/shots/$name.xwd"
    "$compare" "$last" "$work/real/shots/$name.xwd" "$work/real/shots/$name.png" >/dev/null 2>&1 ||
      return 0
    sleep 0.2
  done
  echo "no question came up in the window for $name"
  return 1
}

step=0 last=
# After a step: the X window must come to show the headless main window of the same step (a
# loaded machine may take some seconds to repaint it), and that must have changed from the step
# before (unless the second argument is "may-stay").
check() {
  local what=$1 stay=${2:-} tries=0 name png
  step=$((step + 1))
  name="$(printf '%02d' $step)-$what"
  png="$work/headless/shots/$name"
  while :; do
    tries=$((tries + 1))
    tell wait "say $step.$tries"
    printf '%s\n' "window $name" >&5
    printf '%s\n' "say $step.$tries-shot" >&5
    heard 8 "$step.$tries" || return 1
    heard 6 "$step.$tries" || return 1
    heard 6 "$step.$tries-shot" || return 1
    xwd -silent -id "$win" -out "$work/real/shots/$name.xwd"
    if "$compare" "$png.png" "$work/real/shots/$name.xwd" "$work/real/shots/$name.png" \
      >"$work/real/shots/$name.txt" 2>&1 &&
      { [ -z "$last" ] || [ -n "$stay" ] || python3 "$differ" "$last" "$png.png" >/dev/null 2>&1; }; then
      last="$png.png"
      return 0
    fi
    if [ $tries -ge 75 ]; then
      echo "step $step ($what): $(cat "$work/real/shots/$name.txt")"
      [ -n "$last" ] && [ -z "$stay" ] && ! python3 "$differ" "$last" "$png.png" >/dev/null 2>&1 &&
        echo "step $step ($what): the picture did not change"
      return 1
    fi
    sleep 0.2
  done
}

# Both print into their shots folders, and nothing opens the PDF.
tell "station ACROBAT PATH = /bin/true" "setting FORMS DESTINATION = A P;Vanta PDF" \
  "setting PDF FOLDER = {shots}" "open MENU"
win=$(DISPLAY=":$display" xdotool search --sync --onlyvisible --name '^Vanta$' | head -1)
[ -n "$win" ] || { echo "no window"; exit 1; }
export DISPLAY=":$display"
xdotool windowfocus --sync "$win" || true
key() { both_keys "$1" key --delay 30 "${@:2}"; }
type_text() { both_keys "$1" type --delay 30 "$1"; }
tabs() { local k=() t='' i; for ((i = 0; i < $1; i++)); do k+=(Tab); t+='\t'; done; key "$t" "${k[@]}"; }

# bolts_typed NAME: on a sales invoice just opened, Tab to the customer, ACME; Tab on down the
# header into the first line: the item BOLT-10, priced from its record, then two boxes ordered
# and shipped (checked NAME-customer and NAME-item; the caller checks what the quantities made).
bolts_typed() {
  tabs 1; type_text ACME; check "$1-customer"
  tabs 14; type_text BOLT-10; check "$1-item"
  tabs 2; type_text 2; tabs 1; type_text 2
}
# bolt_invoice_filed: from the menu, whose twelfth line opens the sales invoice on a new invoice,
# an invoice of two boxes of bolts (bolts_typed) filed with F10, which brings up the next number.
# Checks each step from the menu on (menu, invoice, invoice-customer ... invoice-filed).
bolt_invoice_filed() {
  check menu
  tabs 11; key '\r' Return; tell follow; check invoice
  bolts_typed invoice; check invoice-quantities
  tabs 2; check invoice-priced
  key '\{f10}' F10; check invoice-filed
}

# The end of the steps: both hosts told to stop, and both must end well.
finish() {
  local rc=0
  tell "say end"
  heard 8 end
  heard 6 end
  exec 7>&- 5>&-
  wait "$real_pid" || rc=$?
  real_pid=
  wait "$headless_pid" || rc=$?
  headless_pid=
  if [ $rc -ne 0 ]; then
    echo "a host ended with $rc"; cat "$work/real/host.log" "$work/headless/host.log"; exit 1
  fi
}

# What the screens show, read back as text. text_of NAME: both hosts write the current screen's
# text (the tour's `text`: a line per prompt and row, "LABEL LINE: text" for a line prompt) into
# text-NAME.txt of their shots folders, beside the pictures, after a `check` has seen the window
# show the headless picture; the window's lines must read as the headless ones. The window's file
# is then the one `cell` and the checks below read.
text_of() {
  local name=text-$1
  tell wait "text $name" "say text-$name"
  heard 8 "text-$name" || return 1
  heard 6 "text-$name" || return 1
  local real="$work/real/shots/$name.txt" headless="$work/headless/shots/$name.txt"
  [ -s "$real" ] && [ -s "$headless" ] || { echo "$name: a host wrote no text"; return 1; }
  if ! diff <(grep -E '^[^ :]+ [0-9]+( cut)?:' "$headless") \
    <(grep -E '^[^ :]+ [0-9]+( cut)?:' "$real") >"$work/real/shots/$name.diff"; then
    echo "$name: the window's lines read otherwise than headless (< headless, > window):"
    cat "$work/real/shots/$name.diff"
    return 1
  fi
  shown="$real"
}
# cell LABEL [LINE]: what the prompt labelled LABEL shows on value line LINE (none: a plain
# prompt) in the text last read (text_of); "" when nothing shows there.
cell() {
  awk -v want="$1${2:+ $2}" '{
    i = index($0, ": "); if (!i) { i = length($0); if (substr($0, i, 1) != ":") next }
    head = substr($0, 1, i - 1); sub(/ cut$/, "", head)
    if (head == want) { print substr($0, i + 2); exit }
  }' "$shown"
}
# The lines a document shows, in the text last read, against what is wanted: lines_are QTY
# AMOUNT "ITEM|QUANTITY|AMOUNT"...: line n shows the nth item in "IN", its quantity in the
# prompt labelled QTY and its amount in AMOUNT, and the line below them shows none.
lines_are() {
  local qty=$1 amount=$2 n=0 want got
  shift 2
  for want in "$@" "||"; do
    n=$((n + 1))
    got="$(cell IN $n)|$(cell "$qty" $n)|$(cell "$amount" $n)"
    [ "$got" = "$want" ] && continue
    echo "$(basename "$shown" .txt): line $n shows \"$got\", not \"$want\":"
    grep -E "^(IN|DS|$qty|$amount) [0-9]+( cut)?:" "$shown"
    return 1
  done
}
# no_lines LABEL... : the text last read shows nothing in the first ten lines of those columns.
no_lines() {
  local label n got
  for label in "$@"; do
    for ((n = 1; n <= 10; n++)); do
      got=$(cell "$label" $n)
      [ -z "$got" ] && continue
      echo "$(basename "$shown" .txt): line $n shows \"$got\" in $label:"
      grep -E "^[^ :]+ [0-9]+( cut)?: ." "$shown"
      return 1
    done
  done
}
# pick_row ROW KEYS XDOTOOL-ARGS...: the keys that open the pick list (for the headless host as in
# `keys`, for the window as xdotool's arguments); the list window comes up over the main window
# and ROW (its first row is 1) is chosen with Down and Enter; headless the list is answered ROW.
pick_row() {
  local row=$1 list= i before
  shift
  before=$(xdotool search --onlyvisible --name '.' 2>/dev/null || true)
  printf 'answer %s\n' "$row" >&5
  both_keys "$@"
  for ((i = 0; i < 100; i++)); do
    list=$(xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vxF "$before" | head -1 ||
      true)
    [ -n "$list" ] && break
    sleep 0.2
  done
  [ -n "$list" ] || { echo "no pick list came up in the window"; host_stacks; return 1; }
  xdotool windowfocus --sync "$list" 2>/dev/null || true
  for ((i = 1; i < row; i++)); do xdotool key --delay 30 Down; done
  xdotool key --delay 30 Return
  # The list has gone and the keys are the main window's again.
  for ((i = 0; i < 100; i++)); do
    xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$list" || break
    sleep 0.2
  done
  xdotool windowfocus --sync "$win" 2>/dev/null || true
  tell wait
}
