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
