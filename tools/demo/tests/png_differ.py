#!/usr/bin/env python3
"""png_differ.py A B: exits 0 when the two PNGs show different pictures, 1 when they show the
same one or one cannot be read (said why).

Both pictures come from the same writer, whose choice of row filters depends only on the
pixels: the same picture gives the same header and the same filtered rows, so those are
compared without undoing the filters (which would be slow here), whatever the compression."""
import struct
import sys
import zlib


def image(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('not a PNG')
    at, idat, head = 8, b'', None
    while at + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IHDR':
            head = body
        elif kind == b'IDAT':
            idat += body
        at += 12 + length
    if head is None or not idat:
        raise ValueError('no header or no image data')
    return head, zlib.decompress(idat)


try:
    a, b = image(sys.argv[1]), image(sys.argv[2])
except Exception as e:  # a broken file is a fault of the picture, said as such
    print('%s / %s: %s' % (sys.argv[1], sys.argv[2], e))
    sys.exit(1)
if a == b:
    print('%s shows the same picture as %s' % (sys.argv[2], sys.argv[1]))
    sys.exit(1)
