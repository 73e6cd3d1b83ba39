#!/usr/bin/env bash
# Esc during a statement's journal scan, in a real window: findemo on the SDL back-end under an
# Xvfb of the test's own, its journal holding 2,000 transactions of 200 lines, typed into with
# xdotool as a user would. Leaving the form prompt with "LEDGER" runs a statement of six columns,
# each scanning the whole journal. While the scans run their count shows in the status text;
# Esc then ends the scan it comes in, and the run goes on with the other columns: "RS" says
# fewer transactions were read than the six scans hold, yet more than five of them. Headless,
# without Esc, the same statement over a smaller journal reads them all.
#   esc_scan_window_test.sh FINDEMO WORK
set -euo pipefail
demo=$1 work=$2
postings=2000 columns=6

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"
all=$((postings * columns))

# Headless, no Esc, over a journal a tenth the size: every scan reads the whole journal.
cat >"$h/commands" <<STEPS
type LEDGER\\t
progress 100
done
text $h/full.txt
STEPS
timeout 240 "$demo" --headless "$h/company" $((postings / 10)) <"$h/commands" >"$h/said" \
  2>"$h/demo.log" || { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
grep -qx "RS: $((all / 10)) of $((all / 10)) read" "$h/full.txt" ||
  { echo "the statement did not read the whole journal in each column:"; cat "$h/full.txt"; exit 1; }

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
start_demo 240 "$dir" "$demo" --sdl "$dir/company" "$postings"
demo_window

printf 'wait\nsay 1\n' >&7
demo_said 1
xdotool type --delay 40 "LEDGER"; xdotool key --delay 40 Tab
# The count of the first scan in the status text, while it runs.
printf 'progress 100\n' >&7
demo_said "progress 100"
xdotool key Escape
printf 'done\nsay done\n' >&7
demo_said done
# The window shows the result once it is painted.
line=
for try in $(seq 1 50); do
  printf 'text %s\nsay text %s\n' "$dir/cut.txt" "$try" >&7
  demo_said "text $try"
  line=$(grep "^RS: [0-9]" "$dir/cut.txt" || true)
  [ -z "$line" ] || break
  sleep 0.2
done
end_demo findemo
read_count=$(sed -n 's/^RS: \([0-9]*\) of \([0-9]*\) read$/\1/p' <<<"$line")
[ -n "$read_count" ] || { echo "the screen does not say what was read:"; cat "$dir/cut.txt"; exit 1; }
grep -qx "RS: $read_count of $all read" <<<"$line" || { echo "unexpected: $line"; exit 1; }
# Esc ended one scan part way; the other columns were scanned whole.
[ "$read_count" -lt "$all" ] || { echo "Esc ended no scan: $line"; exit 1; }
[ "$read_count" -ge $((all - postings)) ] || { echo "Esc ended more than one scan: $line"; exit 1; }
echo "Esc ended a scan after $((read_count - all + postings)) of $postings transactions; $line"
