#!/usr/bin/env bash
# A tour's `filed ticket|check|ytd` on the demo company as built, before anybody was paid: Lee
# Porter's ticket of the demo, unpaid, and no paychecks. Each line that matches the records
# passes without a word; each that does not is a fault of the tour saying what the records hold;
# a line not in the command's form is refused with its form.
#   payroll_filed_test.sh DEMO_COMPANY VANTA_HOST DEMO_SOURCES WORK
set -euo pipefail
builder=$1 host=$2 sources=$3 work=$4
rm -rf "$work"
mkdir -p "$work/shots" "$work/config"
export XDG_CONFIG_HOME="$work/config"
timeout 60 "$builder" "$sources" "$work/company" >/dev/null

lee='12/14/2026 12/27/2026 - 8.00 22.00 - 6100 - 8.00 22.00 - 6100 - 2.00 33.00 1 6100 - 8.00 22.00 - 6100 - 8.00 22.00 - 6100 - 8.00 22.00 - 6100'
# What the host says of each line ("" when it holds), then the line.
cases=(
  "|ticket E200 $lee unpaid"
  "the ticket of E200 was filed as - 8 22 - 6100; - 8 22 - 6100; - 2 33 1 6100; - 8 22 - 6100; - 8 22 - 6100; - 8 22 - 6100; unpaid, not as - 8 22 - 6100; - 8 22 - 6100; - 2 33 1 6100; - 8 22 - 6100; - 8 22 - 6100; - 8 22 - 6100; - 8 22 - 6100; unpaid|ticket E200 $lee - 8.00 22.00 - 6100 unpaid"
  "- 2 33 1 6100; - 8 22 - 6100; - 8 22 - 6100; - 8 22 - 6100; unpaid, not as - 8 22 - 6100; - 8 22 - 6100; - 2 33 - 6100;|ticket E200 ${lee/ 1 6100/ - 6100} unpaid"
  "|ticket E200 12/14/2026 12/27/2026 unpaid"
  "the ticket of E200 was filed as unpaid, not as paid 2002|ticket E200 12/14/2026 12/27/2026 paid 2002"
  "no time ticket of E200 for 12/15/2026 to 12/27/2026 is filed|ticket E200 12/15/2026 12/27/2026 unpaid"
  "no time ticket of E400 for 12/14/2026 to 12/27/2026 is filed|ticket E400 12/14/2026 12/27/2026 unpaid"
  "no employee E999 is on file|ticket E999 12/14/2026 12/27/2026 unpaid"
  "filed ticket needs: EMPLOYEE START END|ticket ../E200 12/14/2026 12/27/2026 unpaid"
  "filed ticket needs: EMPLOYEE START END|ticket E200 12/14/2026 12/27/2026 - 8.00 22.00 unpaid"
  "filed ticket needs: EMPLOYEE START END|ticket E200 12/14/2026 12/27/2026"
  "no paycheck 2001 is filed|check 2001 E100 gross 1480.00 net 1142.76"
  "filed check needs: NUMBER EMPLOYEE gross AMOUNT net AMOUNT [memo TEXT]|check 2001 E100 gross 1480.00"
  "filed check needs: NUMBER EMPLOYEE gross AMOUNT net AMOUNT [memo TEXT]|check 2001 E100 gross 1480.00 net 1 remark x"
  "|ytd E200 gross 0 net .00"
  "the year to date of E200 is gross 0 net 0, not gross 946 net 0|ytd E200 gross 946.00 net 0"
  "employee E999 has no payroll record|ytd E999 gross 0 net 0"
  "filed ytd needs: EMPLOYEE gross AMOUNT net AMOUNT|ytd E200 gross 0"
)
: >"$work/tour.txt"
for c in "${cases[@]}"; do echo "filed ${c#*|}" >>"$work/tour.txt"; done
rc=0
(unset DISPLAY; timeout 60 "$host" --headless --user DEMO --tour "$work/tour.txt" \
  --shots "$work/shots" "$work/company") >"$work/host.log" 2>&1 || rc=$?
if [ $rc -ne 1 ]; then
  echo "the host ended with $rc, not as a tour with faults (1):"; tail -20 "$work/host.log"; exit 1
fi
faults=0
n=0
for c in "${cases[@]}"; do
  n=$((n + 1))
  said=$(grep -aF "$work/tour.txt:$n: filed: " "$work/host.log" || true)
  want=${c%%|*}
  if [ -z "$want" ] && [ -n "$said" ]; then
    echo "line $n (${c#*|}) holds, but the host said: $said"; faults=$((faults + 1))
  elif [ -n "$want" ] && ! grep -qF -- "$want" <<<"$said"; then
    echo "line $n (${c#*|}): wanted '$want', the host said: '$said'"; faults=$((faults + 1))
  fi
done
# What was read back, for the tour's test: the ticket's lines as filed, no check paying it.
for want in "NM: E200" "SD: 12/14/2026" "DT 3: 12152026" "UN 3: 2" "RT 3: 33" "CD 3: 1" \
            "GL 3: 6100" "TH: 42" "TW: 946" "CH: "; do
  grep -qxF -- "$want" "$work/shots/filed-ticket-E200.txt" ||
    { echo "filed-ticket-E200.txt does not say: $want"; faults=$((faults + 1)); }
done
[ ! -e "$work/shots/filed-ticket-E999.txt" ] && [ ! -e "$work/shots/filed-ticket-...txt" ] ||
  { echo "a read-back was written for a line that was refused"; faults=$((faults + 1)); }
[ $faults -eq 0 ] && echo "each filed line held or said what the records hold"
exit $faults
