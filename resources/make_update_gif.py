#!/usr/bin/python3
"""Draws update.gif, the busy animation of the update window: a ring of eight dots
with a bright one running round and a download arrow in the middle. Run it again
after changing the drawing; the GIF is kept in the repository beside this script."""

import math
import struct
import sys

SIZE = 32
FRAMES = 8
DELAY_CS = 10  # 1/100 s per frame

# index: colour. 0 transparent background, 1..4 dot shades, 5 the arrow.
PALETTE = [(255, 255, 255), (200, 214, 229), (140, 170, 205), (80, 125, 180),
           (20, 80, 160), (40, 140, 60)] + [(0, 0, 0)] * 10


def draw(frame):
    pixels = [[0] * SIZE for _ in range(SIZE)]
    centre = (SIZE - 1) / 2
    for dot in range(8):
        angle = 2 * math.pi * dot / 8 - math.pi / 2
        dx, dy = centre + 12 * math.cos(angle), centre + 12 * math.sin(angle)
        age = (frame - dot) % 8
        shade = 4 if age == 0 else 3 if age == 1 else 2 if age == 2 else 1
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - dx) ** 2 + (y - dy) ** 2 <= 6.5:
                    pixels[y][x] = shade
    for y in range(9, 19):
        for x in range(14, 18):
            pixels[y][x] = 5
    for row, y in enumerate(range(19, 24)):
        for x in range(11 + row, 21 - row):
            pixels[y][x] = 5
    return pixels


def lzw_literals(indices, min_code_size):
    # Every pixel as a literal code, with a clear code before the table would make
    # the code width grow: valid LZW that any decoder reads, and simple to write.
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width = min_code_size + 1
    room = (1 << width) - (end + 1) - 1
    codes = []
    for i, index in enumerate(indices):
        if i % room == 0:
            codes.append(clear)
        codes.append(index)
    codes.append(end)
    out, bits, nbits = bytearray(), 0, 0
    for code in codes:
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def sub_blocks(data):
    out = bytearray()
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    return bytes(out + b'\x00')


def gif():
    out = bytearray(b'GIF89a')
    out += struct.pack('<HHBBB', SIZE, SIZE, 0xF3, 0, 0)  # global table of 16 colours
    for r, g, b in PALETTE:
        out += bytes([r, g, b])
    out += b'\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00'  # loop for ever
    for frame in range(FRAMES):
        out += b'\x21\xF9\x04' + struct.pack('<BHBB', 0x09, DELAY_CS, 0, 0)  # restore bg, transparent 0
        out += b'\x2C' + struct.pack('<HHHHB', 0, 0, SIZE, SIZE, 0)
        out += bytes([4]) + sub_blocks(lzw_literals([p for row in draw(frame) for p in row], 4))
    out += b'\x3B'
    return bytes(out)


if __name__ == '__main__':
    with open(sys.argv[1] if len(sys.argv) > 1 else 'update.gif', 'wb') as f:
        f.write(gif())
