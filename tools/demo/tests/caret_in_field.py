#!/usr/bin/env python3
"""Where the caret stands in the field being typed into, read from a picture of the window.

  caret_in_field.py PICTURE.png WHERE [--not-in L,T,R,B]

The field being typed into is the one in the green focus box. Its text is drawn in colours at
full red (red, its anti-aliased shades, white around it); the caret inverts what it stands on,
so its pixels are the ones in the box whose red is low (magenta on the box's green line, dark
on the field's edge just outside it). WHERE says where the caret must be:
"end" just behind the text's last mark, "start" at or before the text's first one (an empty
field: at its left), "inside" between them. --not-in names a part of the picture (a field left
before) that must hold no caret.

Prints where the caret, the box and the text are ("caret X Y W H box L T R B text FROM TO"),
and exits 0 when the caret is where asked, 1 when not (said why), 2 on a picture it can't read.
"""
import sys

import png_image

focus = (0x00, 0xFF, 0x00)
inverted_focus = (0xFF, 0x00, 0xFF)


def read_png(path):
    image = png_image.Image(path)
    if image.colour_type not in (2, 6):
        raise ValueError('not 8-bit RGB')
    step = image.channels
    rows = [[tuple(line[x:x + 3]) for x in range(0, len(line), step)] for line in image.rows()]
    return image.width, image.height, rows


def bounds(points):
    if not points:
        return None
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def main():
    args = sys.argv[1:]
    not_in = None
    if '--not-in' in args:
        i = args.index('--not-in')
        not_in = [int(v) for v in args[i + 1].split(',')]
        del args[i:i + 2]
    if len(args) != 2 or args[1] not in ('end', 'start', 'inside'):
        print(__doc__.strip().splitlines()[2].strip())
        return 2
    try:
        width, height, px = read_png(args[0])
    except Exception as e:  # a broken file is a fault of the picture, said as such
        print('%s: %s' % (args[0], e))
        return 2

    box = bounds([(x, y) for y in range(height) for x in range(width) if px[y][x] == focus])
    if not box:
        print('no focus box in the picture')
        return 1
    left, top, right, bottom = box
    # The caret may stand on the box's own line or just outside it (in front of the first
    # character), where it makes the green magenta and the field's edge dark.
    caret, text = [], []
    for y in range(top + 1, bottom):
        for x in range(max(0, left - 2), min(width, right + 3)):
            r, g, b = px[y][x]
            if x in (left, right):
                if (r, g, b) == inverted_focus:
                    caret.append((x, y))
            elif r < 100:
                caret.append((x, y))
            elif left < x < right and (g < 200 or b < 200):
                text.append((x, y))
    text_box = bounds(text)
    said = 'box %d %d %d %d text %s' % (left, top, right, bottom,
                                        '%d %d' % (text_box[0], text_box[2]) if text_box else '-')
    c = bounds(caret)
    if not c:
        print('no caret in the focus box; ' + said)
        return 1
    cx, cy, cw, ch = c[0], c[1], c[2] - c[0] + 1, c[3] - c[1] + 1
    print('caret %d %d %d %d %s' % (cx, cy, cw, ch, said))
    # One upright bar, as tall as the text about (where it crosses the edge of a character on
    # the box's line, a few of its pixels may read as text).
    if cw > 3 or ch < 8 or len(caret) < 0.8 * cw * ch:
        print('what stands in the box is no caret (%d pixels in %dx%d)' % (len(caret), cw, ch))
        return 1
    if not_in:
        # A caret left there is an upright bar inverting the field: black on its white, cyan on
        # red text, yellow on blue.
        l, t, r, b = not_in
        inverted = ((0, 0, 0), (0, 255, 255), (255, 255, 0))
        for x in range(l, r + 1):
            run = 0
            for y in range(t, b + 1):
                run = run + 1 if px[y][x] in inverted else 0
                if run >= 4:
                    print('a caret is left at %d,%d' % (x, y))
                    return 1
    if args[1] == 'start':
        ok = not text_box or cx <= text_box[0]
    elif not text_box:
        ok = False
    elif args[1] == 'end':
        ok = text_box[2] - 1 <= cx <= text_box[2] + 3
    else:
        ok = text_box[0] < cx < text_box[2] - 1
    if not ok:
        print('the caret is not at the text\'s %s' % args[1])
        return 1
    return 0


sys.exit(main())
