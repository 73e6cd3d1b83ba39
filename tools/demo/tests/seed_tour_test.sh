#!/usr/bin/env bash
# The seed company's tour (data/demo/seed/tour.txt), run by the host program on a seed company
# made for the test, after the demo's tour (tour_test.sh calls it, in the same mode and display):
# each `shot` and `window` is a picture of more than one colour, the screens it follows differ
# from their parents, the seed invoice it filed printed into its PDF (the customer, the lot line
# with its package, the total), and the windows' texts say what the records read back by its
# `filed seed` lines hold. A `filed seed` line that does not match the records fails the tour.
#   seed_tour_test.sh headless|xvfb DEMO_COMPANY VANTA_HOST SOURCES WORK
# SOURCES is data/demo (the seed company's are its seed/); the seed product library is the
# build's data/lib/seed beside the builder's tools/demo. xvfb: DISPLAY is the caller's Xvfb.
set -euo pipefail
mode=$1 builder=$2 host=$3 sources=$4 work=$5
here=$(dirname "$0")
tour="$sources/seed/tour.txt"
shots="$work/seed-shots"
company="$work/seed-company"
library="$(dirname "$builder")/../../data/lib/seed"

if [ "$mode" = xvfb ]; then host_args=(--sdl); else host_args=(--headless); fi
[ "$mode" != xvfb ] || [ -n "${DISPLAY:-}" ] || { echo "seed tour: no DISPLAY for xvfb"; exit 1; }
[ -d "$library" ] || { echo "seed tour: no seed product library at $library"; exit 1; }
rm -rf "$shots" "$company"
mkdir -p "$shots"
timeout 60 "$builder" --lib "$library" "$sources/seed" "$company" >/dev/null

# run_host LOG TOUR: the host on the seed company, bounded as the demo's tour is; sets rc.
run_host() {
  local log=$1 script=$2 pid waited
  # Dated 12/30/2026 as the demo's tour is: the seed order and the allocations are of that year.
  "$host" "${host_args[@]}" --user DEMO --work-date 12/30/2026 --tour "$script" --shots "$shots" \
    "$company" >"$log" 2>&1 &
  pid=$!
  for ((waited = 0; waited < 2400; waited++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    if command -v gdb >/dev/null; then
      gdb -p "$pid" -batch -ex "thread apply all bt 30" 2>&1 | grep -E "^Thread|^#" || true
    fi
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    cat "$log"
    echo "vanta_host did not finish the seed tour within 240 s (killed)"
    exit 1
  fi
  set +e
  wait "$pid"
  rc=$?
  set -e
}
run_host "$work/seed-host.log" "$tour"
cat "$work/seed-host.log"
if [ $rc -ne 0 ]; then echo "vanta_host ended the seed tour with $rc"; exit 1; fi
if [ "$mode" = xvfb ] && grep -q "no display" "$work/seed-host.log"; then
  echo "the host did not open its window on $DISPLAY for the seed tour"; exit 1
fi

faults=0
source "$here/tour_pictures.sh"
tour_pictures "$tour" "$shots"
for name in $(sed -n 's/^[[:space:]]*text[[:space:]]\+//p' "$tour"); do
  [ -s "$shots/$name.txt" ] || { echo "missing: $shots/$name.txt"; faults=1; }
done

# The invoice filed, as its first `filed seed` line has it (the host found the records so):
# its number, lines and total.
filed=$(sed -n 's/^filed seed invoice //p' "$tour" | head -1)
read -r -a words <<<"$filed"
number=${words[0]} total= lines=()
for ((i = 1; i < ${#words[@]}; i++)); do
  case ${words[i]} in
    line) lines+=("${words[i + 1]} ${words[i + 2]} ${words[i + 3]}"); i=$((i + 3)) ;;
    total) total=${words[i + 1]}; i=$((i + 1)) ;;
  esac
done
says() {
  local txt="$shots/$1.txt" want
  shift
  for want in "$@"; do
    grep -qxF -- "$want" "$txt" 2>/dev/null || { echo "$txt does not say: $want"; faults=1; }
  done
}
# The windows' texts: the menu's line of the seed invoice, which opens on the next number; the lines as typed, priced from the
# lot's break and from the price table; the invoice shown again is the record as filed, line by
# line, with its package and total.
says s01-seed-menu "SI: Sales invoice: customer, lines, totals, filing"
says s03-seed-invoice "!: Seed Sales Invoice" "@: Add:" "SI: S-1001"
says s06-seed-invoice-lot-line "NA: GREENACRES" "FL: K" "IN 1: CORN.L1" "QS 1: 20" "UM 1: U" \
  "PK 1: 50LB BAG" "UP 1: 25.0000" "AM 1: 500.00"
says s07-seed-invoice-typed "IN 2: SOY.S1" "QS 2: 600" "UM 2: L" "PK 2: 60LB BAG" "AM 2: 288.00" \
  "GT: $total"
says s09-seed-invoice-order "SO 1: SO-501"
says s10-seed-invoice-paid-cash "BY: CASH"
says s11-seed-invoice-filed "SI: S-1002"
says s12-seed-invoice-shown-again "SI: $number" "NA: GREENACRES" "PK 1: 50LB BAG" \
  "UP 1: 25.0000" "UP 2: .4800" "GT: $total"
n=0
for row in "${lines[@]}"; do
  n=$((n + 1))
  read -r item quantity unit <<<"$row"
  says s12-seed-invoice-shown-again "IN $n: $item" "QS $n: $quantity" "UM $n: $unit"
done
grep -q "^IN $((n + 1)): ." "$shots/s12-seed-invoice-shown-again.txt" 2>/dev/null &&
  { echo "the invoice shown again has a line the record does not"; faults=1; }
says s13-seed-invoice-shown-page-2 "@: Select:" "SO 1: SO-501" "BY: CASH"
says s14-seed-invoice-voided "SI: S-1002"

# The invoice form printed on filing: the one PDF of the tour, the invoice's customer, the lot
# line whole with its package, and the total the screen and the record have.
pdfs=("$shots"/*.pdf)
if [ ${#pdfs[@]} -ne 1 ] || [ ! -s "${pdfs[0]}" ]; then
  echo "the seed tour printed ${#pdfs[@]} PDFs, not 1: ${pdfs[*]}"; faults=1
else
  form=$(pdftotext -layout "${pdfs[0]}" -)
  for want in "Invoice $number" "Green Acres Farm" "Customer GREENACRES"; do
    grep -qF -- "$want" <<<"$form" || { echo "not in ${pdfs[0]}: $want"; faults=1; }
  done
  for want in 'CORN\.L1 +50LB BAG Seed corn +20 +25\.00 +500\.00' \
              'SOY\.S1 +60LB BAG Soybean seed +600 +0\.48 +288\.00' "Total +${total//./\\.}\$"; do
    grep -qE -- "$want" <<<"$form" || { echo "not in ${pdfs[0]}: /$want/"; faults=1; }
  done
fi

# The read-back fails where the records differ, and says what they hold: a `filed seed` line
# of the voided invoice with a lot's stock and the entry's state wrong, one of an invoice never
# filed, one that leaves out a line, one whose clause lacks its words, and one of wrong amounts.
printf '%s\n' "filed seed invoice $number voided lot L1 1999" "filed seed invoice S-9999 voided" \
  "filed seed invoice $number line ${lines[0]}" "filed seed invoice $number lot" \
  "filed seed invoice $number total 1 balanced order SO-501 7 allocation GREENACRES 5 balance 4000 9" \
  >"$work/seed-wrong-tour.txt"
host_args=(--headless)
run_host "$work/seed-wrong.log" "$work/seed-wrong-tour.txt"
if [ $rc -eq 0 ]; then echo "the seed read-back passed lines that do not hold"; faults=1; fi
for want in "holds voided; lot L1 2000; not voided; lot L1 1999" \
            "no seed invoice S-9999 is filed" "line ${lines[1]}; not line ${lines[0]}; (no more lines)" \
            "(at 'lot')" "holds total $total; balanced; order SO-501 1500; allocation GREENACRES 0; balance 4000 0; not total 1;"; do
  grep -qF -- "$want" "$work/seed-wrong.log" ||
    { echo "the seed read-back did not say: $want"; cat "$work/seed-wrong.log"; faults=1; }
done

[ $faults -eq 0 ] && echo "seed tour pictures in $shots"
exit $faults
