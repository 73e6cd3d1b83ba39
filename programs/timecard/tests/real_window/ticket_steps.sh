# Sourced by the time ticket's real-window tests that type a ticket's lines as a user does:
# cells clicked where the demo says their lines are, texts typed with Tab after each, and the
# screen settled with its clock set before each picture. The caller sets what window_steps.sh
# asks for, and opens the window (open_window) before these steps.
source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"

# where LABEL LINE: the window point of a prompt's line, from the demo, in point ("X Y").
where() {
  local answer
  printf 'where %s %s\n' "$1" "$2" >&7
  read -r -t 30 answer <&8 || { echo "the demo did not say where $1 is"; exit 1; }
  set -- $answer
  [ "$1" = at ] || { echo "where: $answer"; exit 1; }
  point="$2 $3"
}
# settle: the screen waits again and its clock is set; then the demo says the step.
settle() {
  step=$((step + 1))
  printf 'wait\nclock\nwait\nsay step %s\n' "$step" >&7
  demo_said "step $step"
}
# typed TEXT: TEXT typed, then Tab, and the screen waits again.
typed() {
  xdotool type --delay 40 "$1"
  xdotool key --delay 40 Tab
  printf 'wait\nsay typed\n' >&7
  demo_said typed
}
# click_at LABEL LINE: a click on the prompt's line, and the screen waits again.
click_at() {
  where "$1" "$2"
  xdotool mousemove --window "$win" $point click 1
  printf 'wait\nsay clicked\n' >&7
  demo_said clicked
}

# A test's line steps are words: "type TEXT" (TEXT typed, then Tab) or "click LABEL LINE".
# step_commands STEP...: the steps as commands of the headless run.
step_commands() {
  local one
  for one in "$@"; do
    case "$one" in
      "type "*) printf 'type %s\\t\nwait\n' "${one#type }" ;;
      "click "*) printf '%s\nwait\n' "$one" ;;
      *) echo "not a step: $one" >&2; exit 1 ;;
    esac
  done
}
# step_typed STEP...: the same steps typed and clicked into the window.
step_typed() {
  local one
  for one in "$@"; do
    case "$one" in
      "type "*) typed "${one#type }" ;;
      "click "*) click_at ${one#click } ;;
      *) echo "not a step: $one"; exit 1 ;;
    esac
  done
}
