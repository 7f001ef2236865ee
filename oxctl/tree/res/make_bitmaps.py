#!/usr/bin/env python3
"""Draws the properties window's toolbar bitmap as a 24-bit BMP file into the
folder given.

oxproperties.bmp: two 16 x 15 buttons on the button face RGB(192, 192, 192):
    0 categorized (two groups of lines under a box with a minus sign),
    1 alphabetic (the letters "A" over "Z" beside a down arrow).
"""
import os
import struct
import sys

FACE = (192, 192, 192)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
NAVY = (0, 0, 128)
DARK = (64, 64, 64)


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[FACE] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        for x in range(x0, x1):
            self.put(x, y0, colour)
            self.put(x, y1 - 1, colour)
        for y in range(y0, y1):
            self.put(x0, y, colour)
            self.put(x1 - 1, y, colour)

    def write(self, path):
        row_bytes = (self.width * 3 + 3) // 4 * 4
        image = bytearray()
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for r, g, b in self.pixels[y]:
                row += bytes((b, g, r))
            row += b"\0" * (row_bytes - len(row))
            image += row
        header = struct.pack("<2sIHHI", b"BM", 54 + len(image), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
        with open(path, "wb") as out:
            out.write(header + info + image)


def group(c, ox, y):
    """A box with a minus sign and two indented lines below it."""
    c.fill(ox + 1, y, ox + 6, y + 5, WHITE)
    c.frame(ox + 1, y, ox + 6, y + 5, DARK)
    c.fill(ox + 2, y + 2, ox + 5, y + 3, BLACK)
    c.fill(ox + 7, y + 2, ox + 15, y + 3, NAVY)
    c.fill(ox + 5, y + 5, ox + 15, y + 6, NAVY)


def categorized(c, ox):
    group(c, ox, 1)
    group(c, ox, 8)


def letter_a(c, x, y):
    c.fill(x + 1, y, x + 4, y + 1, BLACK)
    c.fill(x, y + 1, x + 1, y + 6, BLACK)
    c.fill(x + 4, y + 1, x + 5, y + 6, BLACK)
    c.fill(x + 1, y + 3, x + 4, y + 4, BLACK)


def letter_z(c, x, y):
    c.fill(x, y, x + 5, y + 1, BLACK)
    for i in range(4):
        c.put(x + 4 - i, y + 1 + i, BLACK)
    c.fill(x, y + 5, x + 5, y + 6, BLACK)


def alphabetic(c, ox):
    letter_a(c, ox + 1, 1)
    letter_z(c, ox + 1, 8)
    c.fill(ox + 10, 1, ox + 12, 11, NAVY)
    for i in range(4):
        c.fill(ox + 7 + i, 10 + i, ox + 15 - i, 11 + i, NAVY)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    bar = Canvas(32, 15)
    categorized(bar, 0)
    alphabetic(bar, 16)
    bar.write(os.path.join(out, "oxproperties.bmp"))


if __name__ == "__main__":
    main()
