#!/usr/bin/env bash
# The preview of a screen report in a real window: preview_demo on the SDL back-end under an Xvfb
# of the test's own, its report started with F3 and moved with the keys as a user would with
# xdotool. The steps are first made headless, a picture of the main window after each; then
# under Xvfb the X window is grabbed (xwd) after each step and must come to show that picture.
# Under Xvfb the report area's and the title prompt's lines are read back against what the
# window shows in them, and the vertical bar's thumb is dragged with the mouse. At the end F11
# sends the pages shown (all three) on to the PDF printer, "(ALL)" answered for the pages: each
# page on a sheet of its own, but while the report rejects its pages no page ends a sheet and
# all three stand on one.
#   preview_window_test.sh PREVIEW_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool xwd pdfinfo pdftotext
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless/pdf" "$work/real/pdf" "$work/config"
# The PDF printer keeps its settings file here, not in the user's own folder.
export XDG_CONFIG_HOME="$work/config"

# "KEY|SHOT": the key typed, then the picture once the preview waits again.
steps=(
  "f3|01-first"
  "down|02-down"
  "pgdn|03-page-down"
  "end|04-end"
  "pgup|05-page-up"
  "home|06-home"
  "tab|07-sideways"
)
xkey() {
  case "$1" in
    f3) echo F3 ;; up) echo Up ;; down) echo Down ;; pgup) echo Prior ;; pgdn) echo Next ;;
    home) echo Home ;; end) echo End ;; tab) echo Tab ;; esc) echo Escape ;;
  esac
}

# Headless: the picture of every step.
# The PDF printer's two runs after the steps: "KEEP|SHOT|SHEETS".
pdf_runs=("keep|08-pdf|3" "reject|09-rejected|1")
{
  for step in "${steps[@]}"; do
    printf 'key %s\nwait\nshot %s\n' "${step%|*}" "$work/headless/${step#*|}.png"
  done
  for run in "${pdf_runs[@]}"; do
    IFS='|' read -r mode shot _ <<<"$run"
    printf 'pdf %s %s\nkey f11\nwait\nshot %s\n' "$work/headless/pdf" "$mode" \
      "$work/headless/$shot.png"
  done
} >"$work/headless/commands"
mkdir -p "$work/headless/company"
timeout 60 "$demo" --headless "$work/headless/company" <"$work/headless/commands" \
  >"$work/headless/said" 2>"$work/headless/demo.log" ||
  { echo "the headless run failed"; cat "$work/headless/demo.log"; exit 1; }
h="$work/headless"
# sheets FOLDER N RUN: the N-th PDF made in FOLDER has the sheets RUN ("MODE|SHOT|SHEETS") says.
# On three sheets sheet P holds page P's first and last lines; on one sheet the three pages'
# lines stand over each other, "Page 1 line 0" over "Page 2 line 0" and so on.
sheets() {
  local pdf got text p
  pdf=$(printf '%s/vanta_pdf_%05d.pdf' "$1" "$2")
  IFS='|' read -r mode _ want <<<"$3"
  got=$(pdfinfo "$pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
  [ "$got" = "$want" ] || { echo "$mode: $pdf has ${got:-no} sheets, not $want"; exit 1; }
  if [ "$want" = 3 ]; then
    for p in 1 2 3; do
      text=$(pdftotext -f "$p" -l "$p" -layout "$pdf" -)
      grep -q "Page $p line 0" <<<"$text" && grep -q "Page $p line 9" <<<"$text" ||
        { echo "$mode: sheet $p of $pdf holds: $text"; exit 1; }
    done
  else
    text=$(pdftotext -layout "$pdf" -)
    grep -q "Three pages" <<<"$text" && grep -Eq "Page 3 +1 line 0" <<<"$text" &&
      grep -Eq "Page 3 +1 line 9" <<<"$text" && grep -qx " *2" <<<"$text" ||
      { echo "$mode: the sheet of $pdf holds: $text"; exit 1; }
  fi
}
n=0
for run in "${pdf_runs[@]}"; do
  n=$((n + 1))
  sheets "$h/pdf" "$n" "$run"
done
# The keys moved the preview: End shows other rows than the first, Home the first again.
! cmp -s "$h/01-first.png" "$h/04-end.png" || { echo "End did not move the preview"; exit 1; }
cmp -s "$h/01-first.png" "$h/06-home.png" || { echo "Home did not bring the first rows back"; exit 1; }
! cmp -s "$h/06-home.png" "$h/07-sideways.png" || { echo "Tab did not move the rows sideways"; exit 1; }

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
mkdir -p "$dir/company"
start_demo 120 "$dir" "$demo" --sdl "$dir/company"
demo_window
# ask COMMAND...: the demo's answer to the commands (their lines before "say").
asked=0
ask() {
  asked=$((asked + 1))
  local c line
  for c in "$@"; do printf '%s\n' "$c" >&7; done
  printf 'say asked-%s\n' "$asked" >&7
  answer=
  while read -r -t 30 line <&8; do
    [ "$line" = "asked-$asked" ] && return 0
    answer+="$line"$'\n'
  done
  echo "the demo did not answer \"$*\""
  cat "$dir/demo.log"
  exit 1
}
n=0
for step in "${steps[@]}"; do
  key=${step%|*} shot=${step#*|} n=$((n + 1))
  xdotool key --delay 30 "$(xkey "$key")"
  printf 'wait\nsay %s\n' "$n" >&7
  demo_said "$n"
  window_shows "$work/headless/$shot.png" "$shot"
  if [ "$shot" = 06-home ]; then
    # The report spooled, the title prompt holds the heading's two lines and the window shows
    # them there; the report area's lines are its rows, which the window shows in it.
    ask spooled "lines @S 2" "shown @S 2" "lines @R 3" "shown @R 1"
    grep -qx '@S: Three pages|-----------' <<<"$answer" || { echo "@S holds: $answer"; exit 1; }
    grep -qx 'shown @S: Three pages|-----------' <<<"$answer" ||
      { echo "the window's @S: $answer"; exit 1; }
    rows=$(sed -n 's/^@R: //p' <<<"$answer")
    shown=$(sed -n 's/^shown @R: //p' <<<"$answer")
    IFS='|' read -r -a row <<<"$rows"
    [ "${#row[@]}" -eq 3 ] && [ "${row[2]}" = "Page 1 line 0" ] || { echo "@R holds: $rows"; exit 1; }
    for r in "${row[@]}"; do
      [[ "$shown" == *"$r"* ]] || { echo "the window's @R shows \"$shown\", not \"$r\""; exit 1; }
    done
    # The vertical bar's thumb dragged half-way down its track: the report moves with it, and
    # the window shows the rows it moved to.
    ask thumb
    read -r _ tx ty bottom <<<"$answer"
    to=$(((ty + bottom) / 2))
    xdotool mousemove --window "$win" "$tx" "$ty" mousedown 1
    for ((y = ty + 4; y <= to; y += 4)); do
      xdotool mousemove --window "$win" "$tx" "$y"
      sleep 0.02
    done
    xdotool mouseup 1
    ask wait seen
    top=$(sed -n 's/^top //p' <<<"$answer")
    [ -n "$top" ] && [ "$top" -gt 5 ] && [ "$top" -lt 26 ] ||
      { echo "the thumb dragged half-way left the report at line ${top:-?}"; exit 1; }
    ask "lines @R 3" "shown @R 1"
    rows=$(sed -n 's/^@R: //p' <<<"$answer")
    shown=$(sed -n 's/^shown @R: //p' <<<"$answer")
    IFS='|' read -r -a row <<<"$rows"
    [ "${row[0]}" != "Three pages" ] || [ "$top" -eq 12 ] || { echo "@R after the drag: $rows"; exit 1; }
    for r in "${row[@]}"; do
      [[ "$shown" == *"$r"* ]] ||
        { echo "after the drag the window's @R shows \"$shown\", not \"$r\""; exit 1; }
    done
    [[ "$shown" != *"Page 1 line 0"* ]] || { echo "the first rows still show: $shown"; exit 1; }
    # Home again: the steps go on from where the headless run stands.
    xdotool key --delay 30 Home
    ask wait
    window_shows "$work/headless/$shot.png" "$shot-again"
  fi
done
# F11 under Xvfb: the same sheets, and the preview goes on as headless.
n=0
for run in "${pdf_runs[@]}"; do
  IFS='|' read -r mode shot _ <<<"$run"
  n=$((n + 1))
  ask "pdf $dir/pdf $mode"
  xdotool key --delay 30 F11
  ask wait
  window_shows "$work/headless/$shot.png" "$shot"
  sheets "$dir/pdf" "$n" "$run"
done
end_demo preview_demo
echo "the real window showed every step of the preview as headless: pictures in $work"
