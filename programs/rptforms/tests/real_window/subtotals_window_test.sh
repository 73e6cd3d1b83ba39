#!/usr/bin/env bash
# A form with a body column, two subtotals and two filters typed in a real window and saved:
# rptforms_demo on the SDL back-end under an Xvfb of the test's own, typed into with xdotool as
# a user types: the title and the file name, a body column, subtotal 1 (a line feed before, its
# break, an item whose value adds to a total), '+' on the subtotal number to subtotal 2 (a
# "contains" break, an item printing that total into a total of its own), the number typed back
# to 1, the variables and two filters joined by AND, one with "$", then F10. The same steps are
# first made headless, a picture and the texts per prompt and line after each; the X window must
# come to show the same pictures and texts, and the record routines of the form file read back
# must equal the golden ones byte for byte (the company's folder put in).
#   subtotals_window_test.sh RPTFORMS_DEMO WINDOW_COMPARE GOLDEN WORK
set -euo pipefail
demo=$1 compare=$2 golden=$3 work=$4

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"

begin_window_test

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"
h="$work/headless" r="$work/real"
company="$work/company"

# What is typed, step by step: "LABEL LINE TEXT", one input each, typed and left with Tab.
column=("C6 1 1" "D2 1 city" "M2 1 ~~~~~~~~~~")
# '3': a line feed before the subtotal's lines.
subtotal1=("N1 1 3" "D3 1 region" "R2 1 1" "C2 1 5" "D5 1 amount" "A2 1 sum1" "M3 1 ###,###"
  "J3 1 R")
# '4': a line feed after them; the break is met when the city contains "A".
subtotal2=("N1 1 4" "D3 1 city" "O1 1 \$" "D4 1 \"A\"" "R2 1 1" "C2 1 20" "D5 1 sum1"
  "A2 1 sum2" "M3 1 ######")
filters=("VT 1 word" "VN 1 region,amount" "VT 2 string" "VN 2 city[20]"
  "D7 1 region" "O2 1 =" "D8 1 1" "O4 1 AND" "D7 2 city" "O2 2 \$" "D8 2 \"AB\"")
# The subtotal prompts, read back empty on a new subtotal.
sub_prompts=(N1 D3 O1 D4 O3 R2 C2 D5 A2 M3 J3)

# The demo's read of an input: "shown LABEL" for line 1, "shown LABEL N" for another line.
read_of() { [ "$2" = 1 ] && echo "shown $1" || echo "shown $1 $2"; }
# What that read says of a text.
said_of() { [ "$2" = 1 ] && echo "shown $1 $3" || echo "shown $1 $2 $3"; }
# The reads of inputs "LABEL LINE TEXT", as the array reads.
reads_of() {
  reads=()
  local e label line text
  for e in "$@"; do
    read -r label line text <<<"$e"
    reads+=("$(read_of "$label" "$line")")
  done
}

# Headless: where every input is.
mkdir -p "$company"
declare -A at
inputs=("TI 1" "FN 1" "TN 1")
for e in "${column[@]}" "${subtotal1[@]}" "${subtotal2[@]}" "${filters[@]}"; do
  read -r label line _ <<<"$e"
  inputs+=("$label $line")
done
printf 'where %s\n' "${inputs[@]}" >"$h/where"
timeout 60 "$demo" --headless "$company" <"$h/where" >"$h/where-said" 2>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }
i=0
while read -r _ x y; do
  at[${inputs[$i]}]="$x $y"
  i=$((i + 1))
done < <(grep '^where ' "$h/where-said")
[ "$i" = "${#inputs[@]}" ] || { echo "headless, not every input was found:"; cat "$h/where-said"; exit 1; }
rm -rf "$company" && mkdir -p "$company"

# A click on an input, headless: the mouse comes there first, as a user's does (the prompt it
# leaves loses its look under the mouse), then the button is pressed and released.
click_on() {
  echo "move ${at[$1 $2]}"
  echo "click ${at[$1 $2]}"
}
# The headless commands of inputs "LABEL LINE TEXT".
commands_of() {
  local e label line text
  for e in "$@"; do
    read -r label line text <<<"$e"
    click_on "$label" "$line"
    printf 'type %s\\t\n' "$text"
    echo "wait"
  done
}
# A step's reads, after "say step N" in what the headless run says.
step_reads() {
  local n=$1
  shift
  echo "wait"
  echo "say step $n"
  printf '%s\n' "$@"
}
{
  commands_of "TI 1 Monthly sales"
  click_on FN 1
  echo "answer Y"
  echo 'type regions\t'
  echo "wait"
  step_reads 1 "shown TI" "shown FN"
  echo "shot $h/01-name.png"
  echo "key 455"
  echo "wait"
  echo "key 455"
  echo "wait"
  commands_of "${column[@]}"
  reads_of "${column[@]}"
  step_reads 2 "${reads[@]}"
  echo "shot $h/02-column.png"
  echo "key 455"
  echo "wait"
  commands_of "${subtotal1[@]}"
  reads_of "${subtotal1[@]}"
  step_reads 3 "shown TN" "${reads[@]}"
  echo "shot $h/03-subtotal1.png"
  click_on TN 1
  echo "type +"
  step_reads 4 "shown TN" "${sub_prompts[@]/#/shown }"
  echo "shot $h/04-plus.png"
  commands_of "${subtotal2[@]}"
  reads_of "${subtotal2[@]}"
  step_reads 5 "shown TN" "${reads[@]}"
  echo "shot $h/05-subtotal2.png"
  commands_of "TN 1 1"
  reads_of "${subtotal1[@]}"
  step_reads 6 "shown TN" "${reads[@]}" "shown O1" "shown D4"
  echo "shot $h/06-back.png"
  echo "key 455"
  echo "wait"
  commands_of "${filters[@]}"
  reads_of "${filters[@]}"
  step_reads 7 "${reads[@]}"
  echo "shot $h/07-filters.png"
  echo "key 320"
  step_reads 8 "said Report Form Is Saved." "dir"
  echo "shot $h/08-saved.png"
} >"$h/commands"
timeout 120 "$demo" --headless "$company" <"$h/commands" >"$h/said" 2>>"$h/demo.log" ||
  { echo "the headless run failed"; cat "$h/demo.log"; exit 1; }

# The texts of a step as the headless run said them.
step_of() { awk -v s="step $1" '$0 == s {on = 1; next} /^step / {on = 0} on' "$h/said"; }
expect() {
  grep -qxF "$2" <(step_of "$1") || { echo "headless step $1 lacks \"$2\":"; step_of "$1"; exit 1; }
}
# Every input shows what was typed into it.
expect_typed() {
  local n=$1 e label line text
  shift
  for e in "$@"; do
    read -r label line text <<<"$e"
    expect "$n" "$(said_of "$label" "$line" "$text")"
  done
}
expect 1 "shown TI Monthly sales"
expect 1 "shown FN regions"
expect_typed 2 "${column[@]}"
expect 3 "shown TN 1"
expect_typed 3 "${subtotal1[@]}"
# '+' shows a new, empty subtotal 2.
expect 4 "shown TN 2"
for p in "${sub_prompts[@]}"; do expect 4 "shown $p "; done
expect 5 "shown TN 2"
expect_typed 5 "${subtotal2[@]}"
# Subtotal 1 comes back as it was typed.
expect 6 "shown TN 1"
expect_typed 6 "${subtotal1[@]}"
expect 6 "shown O1 "
expect 6 "shown D4 "
expect_typed 7 "${filters[@]}"
expect 8 "said yes"

# The record routines of a form file: each from its label to the empty line after it.
routines() {
  awk 'BEGIN {
         n = split("test_filter: test_subtots: print_subtot1: print_subtot2: footer: finish:", l, " ")
         for (i = 1; i <= n; i++) want["{CODE    } " l[i] "\r"] = 1
       }
       on && $0 == "{CODE    } \r" { on = 0 }
       $0 in want { on = 1 }
       on' "$1"
}
saved_in() { sed -n 's/^dir //p' "$1"; }
expected="$work/expected-routines"
sed "s#@COMPANY@#$company#g" "$golden" >"$expected"
headless_dir=$(step_of 8 | saved_in /dev/stdin)
[ -f "$headless_dir/regions.R\$G" ] || { echo "headless, no form file in $headless_dir"; exit 1; }
routines "$headless_dir/regions.R\$G" >"$h/routines"
cmp "$expected" "$h/routines" ||
  { echo "headless, the routines differ from the golden ones:"; diff "$expected" "$h/routines" || true; exit 1; }
rm -rf "$company" && mkdir -p "$company"

open_window

# until_said N TEXT...: the window's step said every text headless step N said (the keys reach
# the demo through the X server, later than the commands on its input: asked again until then).
until_said() {
  local n=$1 i want ok
  shift
  for ((i = 0; i < 50; i++)); do
    tell wait "$@"
    ok=1
    while IFS= read -r want; do
      grep -qxF "$want" "$r/said-$step" || { ok=; break; }
    done < <(step_of "$n")
    [ -n "$ok" ] && return 0
    sleep 0.2
  done
  echo "the window's step $n differs from headless:"; diff <(step_of "$n") "$r/said-$step" || true
  exit 1
}
# until_on LABEL yes|no: the window comes to have (or no longer have) that prompt current.
until_on() {
  local i
  for ((i = 0; i < 50; i++)); do
    tell wait "on $1"
    grep -qx "on $1 $2" "$r/said-$step" && return 0
    sleep 0.1
  done
  echo "the window's prompt $1 is not current as expected ($2)"; cat "$r/said-$step"; exit 1
}
# until_shown LABEL LINE TEXT: the window comes to show the text in that line of the prompt.
until_shown() {
  local i want
  want=$(said_of "$1" "$2" "$3")
  for ((i = 0; i < 50; i++)); do
    tell wait "$(read_of "$1" "$2")"
    grep -qxF "$want" "$r/said-$step" && return 0
    sleep 0.1
  done
  echo "the window does not show \"$want\""; cat "$r/said-$step"; exit 1
}
# until_stored LABEL LINE TEXT: the input has ended, the designer's record holds the text.
until_stored() {
  local i
  for ((i = 0; i < 50; i++)); do
    tell wait "stored $1 $2"
    grep -qxF "stored $1 $2 $3" "$r/said-$step" && return 0
    sleep 0.1
  done
  echo "the window's input $1 $2 did not end with \"$3\""; cat "$r/said-$step"; exit 1
}
# click_into LABEL LINE: a click on the input, which becomes current; then the pause of a user
# who points before typing (the window re-checks the looks under the mouse meanwhile; keys typed
# ahead of it can leave other looks than the headless run).
click_into() {
  local x y
  read -r x y <<<"${at[$1 $2]}"
  xdotool mousemove --window "$win" "$x" "$y" click 1
  until_on "$1" yes
  sleep 0.5
}
# type_into "LABEL LINE TEXT"...: each input clicked, its text typed and left with Tab, as a
# user does who looks at the screen: each key is typed once what the one before did shows.
type_into() {
  local e label line text
  for e in "$@"; do
    read -r label line text <<<"$e"
    click_into "$label" "$line"
    xdotool type --delay 30 "$text"
    until_shown "$label" "$line" "$text"
    xdotool key --delay 30 Tab
    until_stored "$label" "$line" "$text"
  done
}

type_into "TI 1 Monthly sales"
click_into FN 1
xdotool type --delay 30 'regions'
until_shown FN 1 regions
xdotool key --delay 30 Tab
# No form has that name: the window asks whether to create it, "Y" is typed into its box.
asked=
for ((i = 0; i < 50; i++)); do
  tell asking
  grep -qx 'asking yes' "$r/said-$step" && { asked=1; break; }
  sleep 0.2
done
[ -n "$asked" ] || { echo "the window did not ask to create the form"; cat "$r/said-$step"; exit 1; }
xdotool type --delay 30 Y
until_said 1 "shown TI" "shown FN"
same 01-name

xdotool key --delay 30 ctrl+Tab
until_page 2
xdotool key --delay 30 ctrl+Tab
until_page 3
type_into "${column[@]}"
reads_of "${column[@]}"
until_said 2 "${reads[@]}"
same 02-column

xdotool key --delay 30 ctrl+Tab
until_page 4
type_into "${subtotal1[@]}"
reads_of "${subtotal1[@]}"
until_said 3 "shown TN" "${reads[@]}"
same 03-subtotal1

click_into TN 1
xdotool type --delay 30 '+'
until_said 4 "shown TN" "${sub_prompts[@]/#/shown }"
same 04-plus

type_into "${subtotal2[@]}"
reads_of "${subtotal2[@]}"
until_said 5 "shown TN" "${reads[@]}"
same 05-subtotal2

type_into "TN 1 1"
reads_of "${subtotal1[@]}"
until_said 6 "shown TN" "${reads[@]}" "shown O1" "shown D4"
same 06-back

xdotool key --delay 30 ctrl+Tab
until_page 5
type_into "${filters[@]}"
reads_of "${filters[@]}"
until_said 7 "${reads[@]}"
same 07-filters

xdotool key --delay 30 F10
until_said 8 "said Report Form Is Saved." dir
same 08-saved
real_dir=$(saved_in "$r/said-$step")
routines "$real_dir/regions.R\$G" >"$r/routines"
cmp "$expected" "$r/routines" ||
  { echo "the routines saved in the window differ from the golden ones:"; diff "$expected" "$r/routines" || true; exit 1; }
[ ! -e "$real_dir/regions.S\$G" ] || { echo "the scratch file was left"; exit 1; }

exec 7>&-
rc=0
wait "$demo_pid" || rc=$?
demo_pid=
[ $rc -eq 0 ] || { echo "rptforms_demo ended with $rc"; cat "$r/demo.log"; exit 1; }
echo "the form typed in the real window saved the golden record routines: $work"
