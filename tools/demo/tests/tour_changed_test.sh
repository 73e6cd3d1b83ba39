#!/usr/bin/env bash
# The tour checks what each of its filings wrote: given a company that differs from the demo's
# (the bolts' price changed in a copy of its sources), the first invoice is filed with another
# total, and the tour must fail there, saying what the record holds.
#   tour_changed_test.sh DEMO_COMPANY VANTA_HOST SOURCES WORK
set -euo pipefail
builder=$1 host=$2 sources=$3 work=$4
source "$(dirname "$0")/../../../testsupport/xvfb.sh"
host_setup headless "$work" shots
cp -r "$sources" "$work/sources"
mkdir -p "$work/withhold"
cp "$sources/../withhold/WITHHOLD.TXT" "$work/withhold/"
grep -q '^row BOLT-10  | Hex bolt M10 x 50, box of 50 | BOX  | 14.95 |' "$work/sources/items.txt" ||
  { echo "the demo's bolts changed"; exit 1; }
sed -i 's/^\(row BOLT-10  | Hex bolt M10 x 50, box of 50 | BOX  | \)14.95 |/\115.95 |/' \
  "$work/sources/items.txt"
timeout 60 "$builder" "$work/sources" "$work/company" >/dev/null
rc=0
timeout 240 "$host" "${host_args[@]}" --user DEMO --tour "$sources/tour.txt" --shots "$work/shots" \
  "$work/company" >"$work/host.log" 2>&1 || rc=$?
if [ $rc -eq 0 ]; then echo "the tour passed on a changed company"; cat "$work/host.log"; exit 1; fi
grep -F "invoice 1001 was filed as BOLT-10 2; total 34.21, not as BOLT-10 2; total 32.07" \
  "$work/host.log" || { echo "the tour did not say what invoice 1001 holds:"; cat "$work/host.log"; exit 1; }
echo "the tour failed on the changed company, at its first filing"
