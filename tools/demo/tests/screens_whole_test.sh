#!/usr/bin/env bash
# Every screen a program of the demo opens, shown once with the demo's longest values
# (screens_whole_tour.txt), its text read back from what its window shows and checked: each
# value the tour expects is shown whole and no cell of any screen is cut
# (screens_whole_check.py). The pictures (`shot`: the screen, `window`: the main window) and
# the texts stay in WORK/shots.
#   screens_whole_test.sh headless|xvfb DEMO_COMPANY VANTA_HOST SOURCES WORK
# xvfb: the host runs in its SDL window on an Xvfb server of its own, and the texts are those
# the window last presented; headless: those its screens' surfaces hold.
set -euo pipefail
mode=$1 builder=$2 host=$3 sources=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
tour="$here/screens_whole_tour.txt"

source "$here/../../../testsupport/xvfb.sh"

host_setup "$mode" "$work" shots
timeout 60 "$builder" "$sources" "$work/company" >/dev/null

# The host runs in the test's folder: the tour names the exports' folder "shots" from there.
cd "$work"
rc=0
timeout 240 "$host" "${host_args[@]}" --user DEMO --tour "$tour" --shots "$work/shots" \
  "$work/company" >"$work/host.log" 2>&1 || rc=$?
if [ $rc -ne 0 ]; then
  echo "the host ended with $rc:"
  grep -av '^{{' "$work/host.log" | tail -20
  exit 1
fi
python3 "$here/screens_whole_check.py" "$tour" "$work/shots"
echo "pictures and texts of every screen: $work/shots"
