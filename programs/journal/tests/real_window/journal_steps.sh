# Sourced by the journal's real-window tests: the steps of a test made headless, then typed with
# xdotool into journal_demo's window, whose picture and text after each must be the headless
# ones and show what the step brings. The caller sets demo, compare and work, then:
#   steps     "KEYS|SHOT" a step: the keys (\t Tab, \r Enter, \F F10, \V F8, whose question is
#             answered "V"), then the picture and the text once the screen waits again
#   expect_NN the cells (one "LABEL LINE: TEXT" each) step NN must show
#   site      the site the demo is set to before the steps; none when empty
#   entry     the number of the entry read back after the steps (its cells in expect_entry);
#             none when empty
source "$(dirname "${BASH_SOURCE[0]}")/../../../../testsupport/window_steps.sh"
site= entry=

# journal_begin: the tools, and both runs' folders made afresh with a company folder each.
journal_begin() {
  begin_window_test
  rm -rf "$work"
  mkdir -p "$work/headless/company" "$work/real/company"
  h="$work/headless" r="$work/real"
}

# check_text FILE SHOT: FILE shows every cell of expect_NN (NN the shot's number, or "entry").
check_text() {
  local file=$1 name=$2 cell
  local -n want="expect_${name%%-*}"
  for cell in "${want[@]}"; do
    grep -qxF -- "$cell" "$file" || { echo "$name: the window does not show \"$cell\":"; cat "$file"; exit 1; }
  done
}

# journal_headless: the steps run headless in h (its pictures and texts kept there) and checked.
journal_headless() {
  local one keys shot
  {
    [ -z "$site" ] || echo "site $site"
    for one in "${steps[@]}"; do
      keys=${one%|*} shot=${one#*|}
      [ "$keys" = '\V' ] && echo "answer V"
      printf 'keys %s\nwait\nshot %s\ntext %s\n' "$keys" "$h/$shot.png" "$h/$shot.txt"
    done
    [ -z "$entry" ] || printf 'entry %s %s\n' "$entry" "$h/entry.txt"
  } >"$h/commands"
  (cd "$h" && run_headless "$h/company")
  for one in "${steps[@]}"; do
    shot=${one#*|}
    check_text "$h/$shot.txt" "$shot"
  done
  [ -z "$entry" ] || check_text "$h/entry.txt" entry
}

# xtype KEYS: the keys of a step through xdotool: runs of characters typed, the others as keys.
# prev is the shot of the step before, which the window shows until F8's question comes up.
xtype() {
  local rest=$1 run
  while [ -n "$rest" ]; do
    case "$rest" in
      '\t'*) xdotool key --delay 30 Tab; rest=${rest:2} ;;
      '\r'*) xdotool key --delay 30 Return; rest=${rest:2} ;;
      '\F'*) xdotool key --delay 30 F10; rest=${rest:2} ;;
      '\V'*)
        # F8 brings the question's box over the screen; "V" typed into it voids the entry.
        xdotool key --delay 30 F8
        box_over "$h/$prev.png" F8
        xdotool type --delay 30 V
        rest=${rest:2}
        ;;
      *)
        run=${rest%%\\*}
        xdotool type --delay 30 "$run"
        rest=${rest:${#run}}
        ;;
    esac
  done
}

# journal_window: the same steps typed into the window under Xvfb (the demo started in r); after
# each the window's picture and text must be the headless ones and show the step's cells.
journal_window() {
  local one keys shot
  company="$r/company"
  # The demo runs in r, where an import file is named without a folder. The window's title is
  # the journal's caption once the screen has started.
  cd "$r"
  open_window '^(Vanta|General Journal)$'
  cd - >/dev/null
  [ -z "$site" ] || tell "site $site"
  prev=
  for one in "${steps[@]}"; do
    keys=${one%|*} shot=${one#*|}
    xtype "$keys"
    prev=$shot
    tell wait
    window_same "$shot" "$h"
    check_text "$r/$shot.txt" "$shot"
  done
  if [ -n "$entry" ]; then
    tell "entry $entry $r/entry.txt"
    check_text "$r/entry.txt" entry
  fi
  end_demo journal_demo
}
