"""Reading the PNGs the tests' hosts write, without an imaging library: the header and the
image data of a file, and its rows with their filters undone (8 bits a channel)."""
import struct
import zlib

SIGNATURE = b'\x89PNG\r\n\x1a\n'
# Channels a pixel, by colour type: grey, RGB, palette, grey and alpha, RGBA.
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def header_and_data(path):
    """The IHDR chunk's bytes and the image data inflated (its rows still filtered)."""
    data = open(path, 'rb').read()
    if data[:8] != SIGNATURE:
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
    if head is None or len(head) != 13 or not idat:
        raise ValueError('no header or no image data')
    return head, zlib.decompress(idat)


class Image:
    """A PNG of 8 bits a channel: width, height, colour_type, channels, and rows(), which yields
    each row top down as the bytes of its pixels (channels bytes each)."""

    def __init__(self, path):
        head, self._raw = header_and_data(path)
        self.width, self.height, depth, self.colour_type = struct.unpack('>IIBB', head[:10])
        if depth != 8:
            raise ValueError('bit depth %d' % depth)
        if self.colour_type not in CHANNELS:
            raise ValueError('colour type %d' % self.colour_type)
        self.channels = CHANNELS[self.colour_type]

    def rows(self):
        channels, stride = self.channels, self.width * self.channels
        raw, prev = self._raw, bytearray(stride)
        for y in range(self.height):
            row = raw[y * (stride + 1):(y + 1) * (stride + 1)]
            if len(row) != stride + 1:
                raise ValueError('the image data ends at row %d' % y)
            f, line = row[0], bytearray(row[1:])
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                if f == 1:
                    line[i] = (line[i] + a) & 255
                elif f == 2:
                    line[i] = (line[i] + b) & 255
                elif f == 3:
                    line[i] = (line[i] + (a + b) // 2) & 255
                elif f == 4:
                    p = a + b - c
                    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                    near = a if pa <= pb and pa <= pc else b if pb <= pc else c
                    line[i] = (line[i] + near) & 255
            yield line
            prev = line
