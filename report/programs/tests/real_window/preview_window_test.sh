#!/usr/bin/env bash
# The preview of a screen report in a real window: preview_demo on the SDL back-end under an Xvfb
# of the test's own, its report started with F3 and moved with the keys as a user would with
# xdotool. The steps are first made headless, a picture of the main window after each; then
# under Xvfb the X window is grabbed (xwd) after each step and must come to show that picture.
#   preview_window_test.sh PREVIEW_DEMO WINDOW_COMPARE WORK
set -euo pipefail
demo=$1 compare=$2 work=$3

source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool xwd
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/headless" "$work/real"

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
for step in "${steps[@]}"; do
  printf 'key %s\nwait\nshot %s\n' "${step%|*}" "$work/headless/${step#*|}.png"
done >"$work/headless/commands"
mkdir -p "$work/headless/company"
timeout 60 "$demo" --headless "$work/headless/company" <"$work/headless/commands" \
  >"$work/headless/said" 2>"$work/headless/demo.log" ||
  { echo "the headless run failed"; cat "$work/headless/demo.log"; exit 1; }
# The keys moved the preview: End shows other rows than the first, Home the first again.
h="$work/headless"
! cmp -s "$h/01-first.png" "$h/04-end.png" || { echo "End did not move the preview"; exit 1; }
cmp -s "$h/01-first.png" "$h/06-home.png" || { echo "Home did not bring the first rows back"; exit 1; }
! cmp -s "$h/06-home.png" "$h/07-sideways.png" || { echo "Tab did not move the rows sideways"; exit 1; }

start_xvfb "$work"
export DISPLAY=":$display"

dir="$work/real"
mkdir -p "$dir/company"
start_demo 120 "$dir" "$demo" --sdl "$dir/company"
demo_window
n=0
for step in "${steps[@]}"; do
  key=${step%|*} shot=${step#*|} n=$((n + 1))
  xdotool key --delay 30 "$(xkey "$key")"
  printf 'wait\nsay %s\n' "$n" >&7
  demo_said "$n"
  window_shows "$work/headless/$shot.png" "$shot"
done
end_demo preview_demo
echo "the real window showed every step of the preview as headless: pictures in $work"
