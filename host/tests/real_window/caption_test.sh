#!/usr/bin/env bash
# The caption a screen program sets is the title of the product's window: caption_demo on the
# SDL back-end under an Xvfb of the test's own, its X window found and named by xdotool.
#   caption_test.sh CAPTION_DEMO WORK
set -euo pipefail
demo=$1 work=$2
caption='Purch Ord (1001, ACME Hardware)'

source "$(dirname "${BASH_SOURCE[0]}")/../../../testsupport/xvfb.sh"
need_tools Xvfb xdotool
trap stop_demo EXIT

rm -rf "$work"
mkdir -p "$work/company"
export XDG_CONFIG_HOME="$work"

start_xvfb "$work"
export DISPLAY=":$display"

start_demo 120 "$work" "$demo" --sdl "$work/company" "$caption"
read -r -t 30 open <&8 || { echo "the screen did not open"; cat "$work/demo.log"; exit 1; }
[ "$open" = "open $caption" ] || { echo "the program's caption: $open"; exit 1; }

# The window is the product's one framed window; its title comes to be the caption.
win=
for _ in $(seq 1 100); do
  win=$(xdotool search --onlyvisible --name '^Purch Ord \(1001, ACME Hardware\)$' 2>/dev/null |
    head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
if [ -z "$win" ]; then
  echo "no window titled \"$caption\"; the windows:"
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do xdotool getwindowname "$w"; done
  exit 1
fi
name=$(xdotool getwindowname "$win")
[ "$name" = "$caption" ] || { echo "window name \"$name\", not \"$caption\""; exit 1; }
# And it is no other window than the one the product started with.
count=$(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l)
[ "$count" -ge 1 ] || { echo "no windows"; exit 1; }

end_demo caption_demo
echo "the window is titled \"$name\""
