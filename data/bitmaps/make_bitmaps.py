#!/usr/bin/env python3
"""Draws the small bitmaps the run time names (scroll-bar arrows, list-box buttons, radio buttons,
the check mark) as 24-bit
BMP files here, and writes a bitmap source for each into ../screens, so that screenc files them
into the product library as bitmap records. Run it again after changing a shape:

    python3 data/bitmaps/make_bitmaps.py

The background is LtGray (192, 192, 192), the colour the painters leave out on the screen."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SCREENS = os.path.join(HERE, "..", "screens")
BACK = (192, 192, 192)
INK = (0, 0, 0)

# Half sizes (across, along) of the arrow of each size digit, as the cell painter centres them.
ARROW_HALVES = [(2, 2), (2, 3), (3, 4), (3, 6), (5, 8), (6, 11), (8, 15), (10, 19)]


def write_bmp(path, pixels):
    """pixels: rows top-down of (r, g, b)."""
    h, w = len(pixels), len(pixels[0])
    row = (w * 3 + 3) // 4 * 4
    body = bytearray()
    for r in reversed(pixels):
        line = bytearray()
        for (red, green, blue) in r:
            line += bytes((blue, green, red))
        line += b"\0" * (row - len(line))
        body += line
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(header) + len(body), 0, 0, 54))
        f.write(header + body)


def canvas(w, h):
    return [[BACK] * w for _ in range(h)]


def up_arrow(w, h):
    """A filled triangle pointing up: its base on the bottom row, its tip centred on the top."""
    px = canvas(w, h)
    for y in range(h):
        half = (y + 1) * w / (2.0 * h)
        mid = w / 2.0
        for x in range(w):
            if abs(x + 0.5 - mid) <= half:
                px[y][x] = INK
    return px


def turn(px, direction):
    if direction == "u":
        return px
    if direction == "d":
        return px[::-1]
    h, w = len(px), len(px[0])
    # Left: the up arrow turned a quarter counter-clockwise.
    left = [[px[x][w - 1 - y] for x in range(h)] for y in range(w)]
    if direction == "l":
        return left
    return [r[::-1] for r in left]


def lbx_button(w, h):
    """The list-box button's mark: a small down-pointing triangle over a bar."""
    px = canvas(w, h)
    tri = max(2, (h * 2) // 3 - 1)
    down = up_arrow(w, tri)[::-1]
    top = max(0, (h - tri - 2) // 2)
    for y in range(tri):
        px[top + y] = down[y]
    bar = min(h - 1, top + tri + 1)
    for x in range(1, w - 1):
        px[bar][x] = INK
    return px


def radio(size, chosen):
    """A radio button: a ring, filled in its middle when chosen, on white inside."""
    px = canvas(size, size)
    mid = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            d = ((x - mid) ** 2 + (y - mid) ** 2) ** 0.5
            if d <= mid + 0.2:
                px[y][x] = INK if d > mid - 1.3 or (chosen and d <= mid - 3.2) else (255, 255, 255)
    return px


def checkmark(w, h):
    """A tick: a short stroke down to the bottom third, a long one up to the top right corner."""
    px = canvas(w, h)
    points = [(0.08 * w, 0.5 * h), (0.36 * w, 0.92 * h), (0.94 * w, 0.06 * h)]
    thick = max(1.0, h / 6.0)
    for y in range(h):
        for x in range(w):
            cx, cy = x + 0.5, y + 0.5
            for (ax, ay), (bx, by) in zip(points, points[1:]):
                dx, dy = bx - ax, by - ay
                t = max(0.0, min(1.0, ((cx - ax) * dx + (cy - ay) * dy) / (dx * dx + dy * dy)))
                if ((cx - ax - t * dx) ** 2 + (cy - ay - t * dy) ** 2) ** 0.5 <= thick / 2:
                    px[y][x] = INK
    return px


def source(name, file_name):
    with open(os.path.join(SCREENS, "bm_%s.scr" % name), "w") as f:
        f.write("# %s: drawn by data/bitmaps/make_bitmaps.py; LtGray is left out.\n" % name)
        f.write("bitmap %s\nfile ../bitmaps/%s\ntype 1\ntransparent LtGray\n" % (name, file_name))


def main():
    made = []
    for digit, (across, along) in enumerate(ARROW_HALVES):
        base = up_arrow(2 * along, 2 * across)
        for d in "udlr":
            made.append(("arrw_%s%d" % (d, digit), turn(base, d)))
    for name, (w, h) in (("lbxsmall", (5, 5)), ("lbxnorm", (7, 9)), ("lbxbig", (11, 11))):
        made.append((name, lbx_button(w, h)))
    made.append(("radio_black", radio(14, True)))
    made.append(("radio_clear", radio(14, False)))
    made.append(("checkmark", checkmark(32, 16)))
    for name, px in made:
        file_name = name + ".bmp"
        write_bmp(os.path.join(HERE, file_name), px)
        source(name, file_name)


if __name__ == "__main__":
    main()
