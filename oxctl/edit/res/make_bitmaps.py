#!/usr/bin/env python3
"""Draws the toolkit's small bitmaps as 24-bit BMP files into the folder given.

oxfonttypes.bmp: two 16 x 16 font type marks (0 a printer, 1 "TT") on the
    mask colour RGB(192, 192, 192).
oxhistory.bmp: five 16 x 15 toolbar buttons of the history combo (add,
    delete, browse, two reserved) on the button face RGB(192, 192, 192).
"""
import os
import sys

# The shared canvas lives beside the libraries; no compiled copy of it is
# left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res"))
from bitmap_canvas import Canvas  # noqa: E402

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
DARK = (64, 64, 64)
NAVY = (0, 0, 128)
RED = (192, 0, 0)
GREEN = (0, 128, 0)
YELLOW = (255, 224, 96)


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
