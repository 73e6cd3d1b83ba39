#!/bin/bash
# Damaged copies of the demo company given to the host program: cut short at several points,
# header words flipped, a record's bytes flipped, an index block flipped. Each must give a clear
# message naming the file and a non-zero status, and leave the file byte for byte as it was; an
# empty database gives the host's notice that it made a new one.
#
#   damaged_test.sh BUILDER HOST SOURCES WORK
set -u
builder=$1 host=$2 sources=$3 work=$4

rm -rf "$work"
mkdir -p "$work/shots"
timeout 60 "$builder" "$sources" "$work/good" >/dev/null || { echo "the demo company was not made"; exit 1; }
db=$(cd "$work/good" && ls *.DB | head -1)
size=$(stat -c %s "$work/good/$db")
# What the sound company holds, which a mended copy must hold again.
sound=$(env -u DISPLAY timeout 60 "$host" --check "$work/good" 2>&1 |
  grep -o "sound ([0-9]* records, [0-9]* indexes)")
[ -n "$sound" ] || { echo "the sound company does not check clean"; exit 1; }

# copy NAME PYTHON: a copy of the company whose database the Python statement changes (b is
# the file's bytearray).
copy() {
  rm -rf "$work/$1"
  cp -r "$work/good" "$work/$1"
  python3 - "$work/$1/$db" "$2" <<'PY' || exit 1
import struct, sys
path, change = sys.argv[1], sys.argv[2]
b = bytearray(open(path, 'rb').read())
q = lambda at: struct.unpack_from('<q', b, at)[0]
def flip(at, mask): b[at] ^= mask
exec(change)
open(path, 'wb').write(b)
PY
}

failures=0
fail() { echo "FAIL $name: $*"; failures=$((failures + 1)); }

# run OUT ARGS...: the host on the copy; its status and output (in $out), and the file unchanged.
run() {
  local before after
  out="$work/$name.$1.out"
  shift
  before=$(sha256sum <"$work/$name/$db")
  env -u DISPLAY timeout 60 "$host" "$@" >"$out" 2>&1
  status=$?
  after=$(sha256sum <"$work/$name/$db")
  [ "$before" = "$after" ] || fail "the file was changed by: vanta_host $*"
}

# name | change | also refused by an ordinary start
cases=(
  "cut_2000|del b[2000:]|yes"
  "cut_header|del b[4096:]|yes"
  "cut_100k|del b[102400:]|yes"
  "cut_half|del b[len(b)//2:]|yes"
  "cut_last_byte|del b[-1:]|yes"
  "mark_flipped|flip(8 + 3, 0x40)|yes"
  "chain_flipped|flip(24 + 8 * 3 + 3, 0x40)|yes"
  "list_flipped|flip(1016 + 8 * 1 + 3, 0x40)|yes"
  "slot_flipped|flip(2048 + 8 * 10 + 3, 0x40)|yes"
  "version_flipped|flip(522, 0x01)|yes"
  "record_flipped|m = q(1016 + 8); r = q(m + 16); b[r:r + 4] = struct.pack('<i', 7)|no"
  "record_body_flipped|m = q(1016 + 8); r = q(m + 16); b[r + 24:r + 40] = bytes(16 * [0xAB])|no"
  "index_flipped|root = q(144 + 8); b[root:root + 2] = b'\\xff\\xff'|no"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name change refused <<<"$c"
  copy "$name" "$change"
  run check --check "$work/$name"
  if [ $status -eq 0 ]; then fail "--check ended with 0"; fi
  grep -q "$work/$name/$db" "$out" || fail "--check did not name the file"
  run menu --shots "$work/shots" "$work/$name" MENU
  if [ "$refused" = yes ]; then
    [ $status -ne 0 ] || fail "the host started on it (status 0)"
    grep -q "$work/$name/$db" "$out" || fail "the refusal did not name the file"
    grep -qi "backup" "$out" || fail "the refusal did not say what to do"
  fi
  [ $status -ne 124 ] || fail "the host did not end within 60 s"
done

# --mend rebuilds the damaged index from its records, after which the company checks clean and
# starts; damage it is not sure of (a damaged record, an index that only disagrees with records
# that read soundly) is left as it was.
name=index_flipped
env -u DISPLAY timeout 60 "$host" --mend "$work/$name" >"$work/$name.mend.out" 2>&1
[ $? -eq 0 ] || fail "--mend left damage: $(cat "$work/$name.mend.out")"
grep -q "file 1 index 1: rebuilt from its" "$work/$name.mend.out" || fail "--mend did not rebuild the index"
run check-after --check "$work/$name"
[ $status -eq 0 ] || fail "--check after --mend ended with $status"
grep -qF "$sound" "$out" || fail "records or indexes were lost by --mend (not $sound)"
run menu-after --shots "$work/shots" "$work/$name" MENU
[ $status -eq 0 ] || fail "the host did not start on the mended company"
for name in record_flipped record_body_flipped; do
  run mend --mend "$work/$name"
  [ $status -ne 0 ] || fail "--mend ended with 0"
  grep -q "not rebuilt" "$out" || fail "--mend did not say what it left"
done

# An empty database becomes a new one, and the host says so.
name=empty
rm -rf "$work/$name"; mkdir -p "$work/$name"; : >"$work/$name/NEW.DB"
env -u DISPLAY timeout 60 "$host" --shots "$work/shots" "$work/$name" MENU >"$work/$name.out" 2>&1
grep -q "$work/$name/NEW.DB was empty; it was made a new, empty database" "$work/$name.out" ||
  fail "no notice of the new database"

# The sound company checks clean.
name=good
run check --check "$work/good"
[ $status -eq 0 ] || fail "--check of the sound company ended with $status"

for f in "$work"/*.out; do echo "== $f"; head -c 3000 "$f"; echo; done
[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all damaged copies refused"
