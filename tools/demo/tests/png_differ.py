#!/usr/bin/env python3
"""png_differ.py A B: exits 0 when the two PNGs show different pictures, 1 when they show the
same one or one cannot be read (said why).

Both pictures come from the same writer, whose choice of row filters depends only on the
pixels: the same picture gives the same header and the same filtered rows, so those are
compared without undoing the filters (which would be slow here), whatever the compression."""
import sys

import png_image


try:
    a, b = png_image.header_and_data(sys.argv[1]), png_image.header_and_data(sys.argv[2])
except Exception as e:  # a broken file is a fault of the picture, said as such
    print('%s / %s: %s' % (sys.argv[1], sys.argv[2], e))
    sys.exit(1)
if a == b:
    print('%s shows the same picture as %s' % (sys.argv[2], sys.argv[1]))
    sys.exit(1)
