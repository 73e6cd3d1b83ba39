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
