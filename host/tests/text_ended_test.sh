#!/usr/bin/env bash
# A tour's `text` of a screen that has ended: the output-file pop-ups opened by name, each read
# while it waits and then answered, which ends it, and read again. The reads while they wait
# show their prompts; the reads after say the screen has ended, as faults of the tour, and the
# host ends as a tour with faults does instead of following the pop-up's freed window.
#   text_ended_test.sh DEMO_COMPANY VANTA_HOST DEMO_SOURCES WORK
set -euo pipefail
builder=$1 host=$2 sources=$3 work=$4
rm -rf "$work"
mkdir -p "$work/shots" "$work/config"
export XDG_CONFIG_HOME="$work/config"
timeout 60 "$builder" "$sources" "$work/company" >/dev/null
: >"$work/tour.txt"
for name in PRINTTOFILE PRINTTOEXCEL PRINTTOWORD; do
  printf '%s\n' "open $name" wait "text $name-open" 'keys \e' wait "text $name-ended" >>"$work/tour.txt"
done
rc=0
(unset DISPLAY; timeout 60 "$host" --headless --user DEMO --tour "$work/tour.txt" \
  --shots "$work/shots" "$work/company") >"$work/host.log" 2>&1 || rc=$?
if [ $rc -ne 1 ]; then
  echo "the host ended with $rc, not as a tour with faults (1):"; grep -av '^{{' "$work/host.log" | tail -20
  exit 1
fi
faults=0
for name in PRINTTOFILE PRINTTOEXCEL PRINTTOWORD; do
  if ! grep -q '^GO caption: Write the report to this file? (Y or N)$' "$work/shots/$name-open.txt"; then
    echo "$name while it waits:"; cat "$work/shots/$name-open.txt"; faults=$((faults + 1))
  fi
  if [ -e "$work/shots/$name-ended.txt" ]; then
    echo "$name was read after it ended:"; cat "$work/shots/$name-ended.txt"; faults=$((faults + 1))
  fi
done
said=$(grep -ac 'text: refused .*the screen has ended: nothing of it shows' "$work/host.log" || true)
if [ "$said" -ne 3 ]; then
  echo "the host said $said time(s), not 3, that the screen had ended:"; grep -av '^{{' "$work/host.log" | tail -20
  faults=$((faults + 1))
fi
[ $faults -eq 0 ] || exit 1
echo "the ended pop-ups' texts were refused, saying why"
