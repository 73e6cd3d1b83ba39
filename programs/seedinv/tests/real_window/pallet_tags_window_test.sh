#!/usr/bin/env bash
# The pallet tags of seed invoice lines in a real window: seedtags_demo on the SDL back-end under
# an Xvfb of the test's own, typed into with xdotool as a user would. On the first line (24
# pounds in "1LB;EP8": 3 pallets, no tags yet) F9 opens the tag page with 3 consecutive tags
# numbered from the counter "10000", each with a valid check digit; Tab takes them back into the
# line's pallet tags and stores the tag after the last one as the counter's next value. Down to
# the second line, which has the tags "A17,B26": F9 shows them and takes no number; Tab goes back.
# The steps are first made headless, a picture and the screen's text after each; under Xvfb the
# X window is grabbed (xwd) after each step and must come to show that picture, and its text
# read back must be the same.
#   pallet_tags_window_test.sh SEEDTAGS_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
begin_window_test

# The mod-10 check of a tag's digits, its last digit the check digit.
check_digit_ok() {
  local t=$1 sum=0 twice=0 i d
  for ((i = ${#t} - 1; i >= 0; i--)); do
    d=${t:i:1}
    if [ $twice -eq 1 ]; then d=$((d * 2)); [ $d -gt 9 ] && d=$((d - 9)); fi
    sum=$((sum + d))
    twice=$((1 - twice))
  done
  [ $((sum % 10)) -eq 0 ]
}

rm -rf "$work"
mkdir -p "$work/headless/company" "$work/real/company"
h="$work/headless"

cat >"$h/commands" <<STEPS
shot $h/01-lines.png
text $h/01-lines.txt
f9
wait
shot $h/02-new-tags.png
text $h/02-new-tags.txt
type \\t
wait
shot $h/03-taken.png
text $h/03-taken.txt
counter
down
wait
f9
wait
shot $h/04-kept-tags.png
text $h/04-kept-tags.txt
counter
type \\t
wait
shot $h/05-back.png
text $h/05-back.txt
STEPS
run_headless "$h/company"

# Three tags: the counter's value first, then each the one before advanced, with check digits.
tags=()
for k in 1 2 3; do
  t=$(sed -n "s/^P1 $k: //p" "$h/02-new-tags.txt")
  [ -n "$t" ] || { echo "no tag $k on the tag page:"; cat "$h/02-new-tags.txt"; exit 1; }
  tags+=("$t")
done
! grep -q "^P1 4: ." "$h/02-new-tags.txt" || { echo "more than 3 tags:"; cat "$h/02-new-tags.txt"; exit 1; }
[ "${tags[0]}" = 10000 ] || { echo "the first tag is not the counter's 10000: ${tags[0]}"; exit 1; }
for k in 1 2; do
  check_digit_ok "${tags[k]}" || { echo "tag ${tags[k]} has no valid check digit"; exit 1; }
  [ $((10#${tags[k]%?})) -eq $((10#${tags[k - 1]%?} + 1)) ] ||
    { echo "tag ${tags[k]} does not follow ${tags[k - 1]}"; exit 1; }
done
joined="${tags[0]},${tags[1]},${tags[2]}"
grep -qx "PT 1: $joined" "$h/03-taken.txt" ||
  { echo "the line does not hold its tags $joined:"; cat "$h/03-taken.txt"; exit 1; }
counters=($(sed -n 's/^counter //p' "$h/said"))
[ ${#counters[@]} -eq 2 ] || { echo "the counter was not read twice:"; cat "$h/said"; exit 1; }
next=${counters[0]}
check_digit_ok "$next" && [ $((10#${next%?})) -eq $((10#${tags[2]%?} + 1)) ] ||
  { echo "the counter's next value $next is not the tag after ${tags[2]}"; exit 1; }
[ "${counters[1]}" = "$next" ] || { echo "showing kept tags took a number: ${counters[1]}"; exit 1; }
for line in "P1 1: A17" "P1 2: B26"; do
  grep -qx "$line" "$h/04-kept-tags.txt" ||
    { echo "the kept tags do not show \"$line\":"; cat "$h/04-kept-tags.txt"; exit 1; }
done
! grep -q "^P1 3: ." "$h/04-kept-tags.txt" || { echo "a tag was added:"; cat "$h/04-kept-tags.txt"; exit 1; }
grep -qx "PT 2: A17,B26" "$h/05-back.txt" ||
  { echo "the second line's tags changed:"; cat "$h/05-back.txt"; exit 1; }

r="$work/real" company="$work/real/company"
dir=$r
open_window

tell wait
window_same 01-lines "$h"
xdotool key --delay 40 F9
tell wait
window_same 02-new-tags "$h"
xdotool key --delay 40 Tab
tell wait
window_same 03-taken "$h"
printf 'counter\n' >&7
demo_said "counter $next"
xdotool key --delay 40 Down
tell wait
xdotool key --delay 40 F9
tell wait
window_same 04-kept-tags "$h"
printf 'counter\n' >&7
demo_said "counter $next"
xdotool key --delay 40 Tab
tell wait
window_same 05-back "$h"
end_demo seedtags_demo
echo "the real window numbered and showed the pallet tags as headless: pictures in $work"
