#!/usr/bin/env python3
"""Exits 0 when the PNG given is a sound image with more than one colour, else 1 (said why)."""
import sys

import png_image


def colours(path):
    image = png_image.Image(path)
    step = image.channels * 7
    seen = set()
    for line in image.rows():
        for x in range(0, len(line), step):
            seen.add(bytes(line[x:x + image.channels]))
        if len(seen) > 1:
            break
    return len(seen)


try:
    n = colours(sys.argv[1])
except Exception as e:  # a broken file is a fault of the picture, said as such
    print('%s: %s' % (sys.argv[1], e))
    sys.exit(1)
if n < 2:
    print('%s: blank (one colour)' % sys.argv[1])
    sys.exit(1)
