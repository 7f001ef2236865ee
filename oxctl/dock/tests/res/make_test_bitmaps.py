#!/usr/bin/env python3
"""Draws the dock test program's bitmaps as 24-bit BMP files into the folder
given.

docktoolbar.bmp: four 16 x 15 toolbar buttons of the test program's cool
    toolbar (new, open, save, dock) on the button face RGB(192, 192, 192).
"""
import os
import sys

# The shared canvas lives beside the libraries; no compiled copy of it is
# left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "res"))
from bitmap_canvas import Canvas  # noqa: E402

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
DARK = (64, 64, 64)
NAVY = (0, 0, 128)
BLUE = (64, 128, 224)
YELLOW = (255, 224, 96)


def sheet(c, ox):
    c.fill(ox + 3, 1, ox + 12, 14, WHITE)
    c.frame(ox + 3, 1, ox + 12, 14, DARK)
    c.fill(ox + 10, 1, ox + 12, 3, DARK)     # folded corner
    for y in (5, 7, 9, 11):
        c.fill(ox + 5, y, ox + 10, y + 1, BLUE)


def folder(c, ox):
    c.fill(ox + 1, 3, ox + 7, 5, YELLOW)
    c.fill(ox + 1, 4, ox + 15, 13, YELLOW)
    c.frame(ox + 1, 4, ox + 15, 13, DARK)
    c.frame(ox + 1, 3, ox + 7, 5, DARK)


def disk(c, ox):
    c.fill(ox + 2, 1, ox + 14, 14, NAVY)
    c.fill(ox + 4, 1, ox + 12, 6, WHITE)     # label
    c.fill(ox + 5, 9, ox + 11, 14, (160, 160, 160))  # shutter
    c.fill(ox + 9, 10, ox + 10, 13, NAVY)


def dock(c, ox):
    # A window with a bar docked along its left edge.
    c.fill(ox + 1, 2, ox + 15, 13, WHITE)
    c.frame(ox + 1, 2, ox + 15, 13, BLACK)
    c.fill(ox + 1, 2, ox + 15, 4, NAVY)      # caption
    c.fill(ox + 2, 4, ox + 6, 12, BLUE)      # the docked bar


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    bar = Canvas(64, 15)
    sheet(bar, 0)
    folder(bar, 16)
    disk(bar, 32)
    dock(bar, 48)
    bar.write(os.path.join(out, "docktoolbar.bmp"))


if __name__ == "__main__":
    main()
