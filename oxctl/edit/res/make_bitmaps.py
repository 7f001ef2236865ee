#!/usr/bin/env python3
"""Draws the toolkit's small bitmaps as 24-bit BMP files into the folder given.

oxfonttypes.bmp: two 16 x 16 font type marks (0 a printer, 1 "TT") on the
    mask colour RGB(192, 192, 192).
oxhistory.bmp: five 16 x 15 toolbar buttons of the history combo (add,
    delete, browse, two reserved) on the button face RGB(192, 192, 192).
"""
import os
import struct
import sys

FACE = (192, 192, 192)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
DARK = (64, 64, 64)
NAVY = (0, 0, 128)
RED = (192, 0, 0)
GREEN = (0, 128, 0)
YELLOW = (255, 224, 96)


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


def printer(c, ox):
    c.fill(ox + 4, 1, ox + 12, 6, WHITE)          # paper
    c.frame(ox + 4, 1, ox + 12, 6, DARK)
    c.fill(ox + 1, 6, ox + 15, 12, GREY)          # body
    c.frame(ox + 1, 6, ox + 15, 12, BLACK)
    c.put(ox + 12, 8, GREEN)                      # lamp
    c.fill(ox + 4, 10, ox + 12, 15, WHITE)        # sheet out
    c.frame(ox + 4, 10, ox + 12, 15, DARK)


def letter_t(c, x, y, colour):
    c.fill(x, y, x + 6, y + 2, colour)
    c.fill(x + 2, y, x + 4, y + 10, colour)


def truetype(c, ox):
    letter_t(c, ox + 1, 2, GREY)
    letter_t(c, ox + 8, 5, NAVY)


def plus(c, ox):
    c.fill(ox + 7, 3, ox + 9, 12, GREEN)
    c.fill(ox + 3, 7, ox + 13, 9, GREEN)


def cross(c, ox):
    for i in range(9):
        for d in (0, 1):
            c.put(ox + 3 + i + d, 3 + i, RED)
            c.put(ox + 12 - i + d, 3 + i, RED)


def folder(c, ox):
    c.fill(ox + 1, 4, ox + 7, 6, YELLOW)
    c.fill(ox + 1, 5, ox + 15, 13, YELLOW)
    c.frame(ox + 1, 5, ox + 15, 13, DARK)
    for x in (5, 8, 11):
        c.put(ox + x, 9, BLACK)


def dots(c, ox, count):
    for i in range(count):
        c.fill(ox + 4 + i * 5, 6, ox + 6 + i * 5, 8, DARK)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    types = Canvas(32, 16)
    printer(types, 0)
    truetype(types, 16)
    types.write(os.path.join(out, "oxfonttypes.bmp"))
    bar = Canvas(80, 15)
    plus(bar, 0)
    cross(bar, 16)
    folder(bar, 32)
    dots(bar, 48, 1)
    dots(bar, 64, 2)
    bar.write(os.path.join(out, "oxhistory.bmp"))


if __name__ == "__main__":
    main()
