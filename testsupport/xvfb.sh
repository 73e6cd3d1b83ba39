# Sourced by the tests that run a real window. start_xvfb FOLDER: an Xvfb of the test's own, which
# picks a free display itself and writes its number into FOLDER/display once it takes
# connections (its log: FOLDER/xvfb.log). Sets xvfb_pid (the caller stops it) and display (the
# number), or says why it did not start and ends the test.
start_xvfb() {
  mkfifo "$1/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb_pid=$!
  display=
  read -r -t 20 display <"$1/display" || true
  [ -n "$display" ] || { echo "Xvfb did not start:"; cat "$1/xvfb.log"; exit 1; }
}

# host_setup headless|xvfb FOLDER [SUBFOLDER...]: FOLDER made afresh for a test of the host, with
# the subfolders named and one of its own for configuration (config) as XDG_CONFIG_HOME: the PDF
# printer keeps its output file there, so tests printing at the same time do not take each
# other's. Then where the host is to show its screens. xvfb: in its SDL window (host_args --sdl)
# on an Xvfb of the test's own (start_xvfb into FOLDER) as DISPLAY, stopped when the test ends
# (this sets the EXIT trap); the test ends when Xvfb is not installed. headless: on its surfaces
# (host_args --headless), DISPLAY unset.
host_setup() {
  local mode=$1 folder=$2 sub
  shift 2
  rm -rf "$folder"
  mkdir -p "$folder/config"
  for sub in "$@"; do mkdir -p "$folder/$sub"; done
  export XDG_CONFIG_HOME="$folder/config"
  if [ "$mode" = xvfb ]; then
    command -v Xvfb >/dev/null || { echo "Xvfb is not installed (./run installs it)"; exit 1; }
    trap stop_xvfb EXIT
    start_xvfb "$folder"
    export DISPLAY=":$display"
    host_args=(--sdl)
  else
    unset DISPLAY
    host_args=(--headless)
  fi
}
stop_xvfb() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}

# need_tools TOOL...: ends the test, naming the tool, when one is not installed.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (./run installs it)"; exit 1; }
  done
}

# The fixture programs of the real-window tests read commands on their standard input and answer
# on their standard output. start_demo SECONDS FOLDER PROGRAM ARG...: PROGRAM started through
# two fifos in FOLDER (its log FOLDER/demo.log), its input on fd 7 and its answers on fd 8 of the
# test; sets demo_pid and demo_dir. stop_demo, the EXIT trap of such a test, stops it and the
# test's Xvfb.
start_demo() {
  local seconds=$1
  demo_dir=$2
  shift 2
  mkfifo "$demo_dir/in" "$demo_dir/out"
  timeout "$seconds" "$@" <"$demo_dir/in" >"$demo_dir/out" 2>"$demo_dir/demo.log" &
  demo_pid=$!
  exec 7>"$demo_dir/in" 8<"$demo_dir/out"
}
stop_demo() {
  exec 7>&- 2>/dev/null || true
  if [ -n "${demo_pid:-}" ]; then
    kill "$demo_pid" 2>/dev/null || true
    wait "$demo_pid" 2>/dev/null || true
  fi
  stop_xvfb
}

# demo_window [TITLE]: waits for the demo's first answer (kept in demo_open) and its window,
# whose title matches the pattern TITLE ('^Vanta$' unless given); sets win and gives it the focus.
demo_window() {
  read -r -t 30 demo_open <&8 || { echo "the window did not open"; cat "$demo_dir/demo.log"; exit 1; }
  win=$(timeout 30 xdotool search --sync --onlyvisible --name "${1:-^Vanta\$}" | head -1)
  [ -n "$win" ] || { echo "no window"; exit 1; }
  xdotool windowfocus --sync "$win" || true
}

# demo_said TEXT: reads the demo's answers until it said TEXT.
demo_said() {
  local line
  while read -r -t 30 line <&8; do [ "$line" = "$1" ] && return 0; done
  echo "the demo did not say \"$1\""
  cat "$demo_dir/demo.log"
  exit 1
}

# window_shows PICTURE SHOT [TRIES]: grabs the X window win (xwd) into demo_dir/SHOT.xwd until it
# shows PICTURE as the comparer $compare judges, at most TRIES times (25) 0.2 s apart.
window_shows() {
  local want=$1 shot=$2 limit=${3:-25} tries=0
  until xwd -silent -id "$win" -out "$demo_dir/$shot.xwd" &&
    "$compare" "$want" "$demo_dir/$shot.xwd" "$demo_dir/$shot-window.png" >"$demo_dir/$shot.cmp" 2>&1; do
    tries=$((tries + 1))
    [ $tries -lt "$limit" ] || { echo "step $shot: $(cat "$demo_dir/$shot.cmp")"; exit 1; }
    sleep 0.2
  done
}

# end_demo NAME: closes the demo's input and ends the test when it did not end well.
end_demo() {
  exec 7>&-
  local rc=0
  wait "$demo_pid" || rc=$?
  demo_pid=
  [ $rc -eq 0 ] || { echo "$1 ended with $rc"; cat "$demo_dir/demo.log"; exit 1; }
}

# window_same SHOT HEADLESS: the X window comes to show the headless picture HEADLESS/SHOT.png
# (50 grabs at the most) and the text the demo reads back off it (its `text` command) is the
# headless HEADLESS/SHOT.txt.
window_same() {
  local shot=$1 headless=$2
  window_shows "$headless/$shot.png" "$shot" 50
  printf 'text %s\nsay %s\n' "$demo_dir/$shot.txt" "$shot" >&7
  demo_said "$shot"
  diff -u "$headless/$shot.txt" "$demo_dir/$shot.txt" ||
    { echo "step $shot: the window's text differs"; exit 1; }
}
