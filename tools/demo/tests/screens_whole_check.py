#!/usr/bin/env python3
"""Checks the text dumps a tour's `text NAME` lines wrote (host/README.md): every
`# expect LABEL[ LINE|caption] = TEXT` after a `text NAME` line is what that cell of NAME.txt shows,
whole (`~ TEXT`: a part of what it shows), and no cell of any dump is cut. Prints each fault, and a closing count.
    screens_whole_check.py TOUR SHOTS"""
import pathlib
import re
import sys


def dump_cells(path):
    """{(label, line): (text, cut)} of a dump; captions and loose texts under their own keys."""
    cells = {}
    for row in path.read_text(encoding="cp1252").splitlines():
        m = re.match(r"^(\S+)(?: (\d+|caption))?( cut)?:(?: (.*))?$", row)
        if not m:
            continue
        label, line, cut, text = m.group(1), m.group(2) or "1", bool(m.group(3)), m.group(4) or ""
        key = (label, line)
        if label == "outside":
            key = (label, str(len(cells)))
        cells[key] = (text, cut)
    return cells


def main():
    tour, shots = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    faults, checked, current = [], 0, None
    for number, raw in enumerate(tour.read_text(encoding="cp1252").splitlines(), 1):
        line = raw.strip()
        if line.startswith("text "):
            current = line[5:].strip()
            if not (shots / (current + ".txt")).exists():
                faults.append(f"{tour.name}:{number}: no text was read for {current}")
                current = None
            continue
        m = re.match(r"^# expect (\S+)(?: (\d+|caption))? ([=~]) (.*)$", line)
        if not m:
            continue
        if current is None:
            faults.append(f"{tour.name}:{number}: an expectation without a screen read before it")
            continue
        label, row, part, want = m.group(1), m.group(2) or "1", m.group(3) == "~", m.group(4)
        text, cut = dump_cells(shots / (current + ".txt")).get((label, row), (None, False))
        checked += 1
        if text is None:
            faults.append(f"{current}: {label} {row} is not shown (want \"{want}\")")
        elif (want not in text) if part else (text != want):
            faults.append(f"{current}: {label} {row} shows \"{text}\", not \"{want}\"")
        elif cut:
            faults.append(f"{current}: {label} {row} is cut by its cell: \"{text}\"")
    for dump in sorted(shots.glob("*.txt")):
        if dump.name == "STATION.TXT":
            continue
        for (label, row), (text, cut) in dump_cells(dump).items():
            checked += 1
            if cut:
                faults.append(f"{dump.stem}: {label} {row} is cut: \"{text}\"")
    for f in faults:
        print(f)
    print(f"{checked - len(faults)} passed, {len(faults)} failed")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
