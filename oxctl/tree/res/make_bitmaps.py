#!/usr/bin/env python3
"""Draws the properties window's toolbar bitmap as a 24-bit BMP file into the
folder given.

oxproperties.bmp: two 16 x 15 buttons on the button face RGB(192, 192, 192):
    0 categorized (two groups of lines under a box with a minus sign),
    1 alphabetic (the letters "A" over "Z" beside a down arrow).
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
NAVY = (0, 0, 128)
DARK = (64, 64, 64)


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
