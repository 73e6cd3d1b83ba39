# Sourced by the tours' tests. tour_pictures TOUR SHOTS: every picture the tour names (its `shot`
# and `window` lines) is in SHOTS with more than one colour in it, and a screen opened from
# another and followed is pictured itself: the first `shot` after each `follow` differs from the
# last one before it (its parent's), and so does the first `window` from the last before it (the
# main window now shows the opened screen too). Sets faults=1 on a fault.
tour_pictures() {
  local tour=$1 shots=$2 here name png pairs before after
  here=$(dirname "${BASH_SOURCE[0]}")
  for name in $(sed -n 's/^[[:space:]]*\(shot\|window\)[[:space:]]\+//p' "$tour"); do
    png="$shots/$name.png"
    if [ ! -s "$png" ]; then echo "missing: $png"; faults=1; continue; fi
    python3 "$here/png_colours.py" "$png" || faults=1
  done
  pairs=$(awk '
    $1 == "shot" || $1 == "window" {
      if (pending[$1] != "") { print pending[$1], $2; pending[$1] = "" }
      last[$1] = $2
    }
    $1 == "follow" {
      follows++
      if (last["shot"] == "") print "-", "-"
      pending["shot"] = last["shot"]; pending["window"] = last["window"]
    }
    END { if (!follows) print "-", "-" }' "$tour")
  while read -r before after; do
    if [ "$before" = - ]; then
      echo "$tour follows no opened screen, or pictures none before it"; faults=1; continue
    fi
    python3 "$here/png_differ.py" "$shots/$before.png" "$shots/$after.png" || faults=1
  done <<<"$pairs"
}
