#!/usr/bin/env bash
# scriptc on the fixture forms: the sound form gives no output and status 0; the faulty one its
# faults as file:line: text and status 1; a file with no program part and a missing file are said.
#   scriptc_test.sh SCRIPTC DATA_DIR EXPECTED_DIR
set -euo pipefail
scriptc=$1 data=$2 expected=$3
cd "$data"
fail() { echo "scriptc_test: $*" >&2; exit 1; }

out=$("$scriptc" --dict dictionary.txt 'sound.R$G') || fail "the sound form gave status $?"
[ -z "$out" ] || fail "the sound form gave output: $out"

set +e
out=$("$scriptc" --dict dictionary.txt 'faulty.R$G')
rc=$?
set -e
[ $rc -eq 1 ] || fail "the faulty form gave status $rc, expected 1"
diff <(echo "$out") "$expected/faulty.expected" || fail "the faulty form's faults differ"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '{B1      }! EMPTY\r\n{        }!\r\n' >"$tmp/EMPTY.R\$G"
set +e
out=$("$scriptc" "$tmp/EMPTY.R\$G")
rc=$?
set -e
[ $rc -eq 1 ] || fail "a form without a program gave status $rc"
[ "$out" = "$tmp/EMPTY.R\$G:1: the form file holds no report program: expected the line \"{        }! *** Report code begins here. ***\"" ] ||
  fail "a form without a program said: $out"

set +e
"$scriptc" "$tmp/missing.R\$G" 2>/dev/null
rc=$?
set -e
[ $rc -eq 2 ] || fail "a missing file gave status $rc"
echo "scriptc: sound, faulty, empty and missing forms as expected"

# Running: a sound program prints its result; from a label, a subscript beyond its array stops
# it with a message naming the line.
cd "$expected"
out=$("$scriptc" --run 'LOOPS.R$G') || fail "running LOOPS gave status $?"
[ "$out" = "odd total 25" ] || fail "running LOOPS printed: $out"
set +e
out=$("$scriptc" --run --label overrun 'LOOPS.R$G')
rc=$?
set -e
[ $rc -eq 1 ] || fail "the overrun gave status $rc"
[ "$out" = "before
LOOPS.R\$G: Report LOOPS, line 15: the subscript 11 of 'hd_str' is beyond its 10 elements" ] ||
  fail "the overrun said: $out"
set +e
out=$("$scriptc" --dict "$data/dictionary.txt" --run "$data/faulty.R\$G")
rc=$?
set -e
[ $rc -eq 1 ] && ! grep -q "Report" <<<"$out" || fail "a faulty program ran: $out"
echo "scriptc --run: sound program, run fault and refused program as expected"
