#!/usr/bin/python3
"""Draws Movalto's pictures (icons, button bitmaps, backgrounds) in one style.

Usage: make_art.py <output folder>
Everything is drawn at 4x and scaled down, so edges are smooth at every size.
"""
import os
import sys

from PIL import Image, ImageDraw

# One palette for the whole program.
ACCENT_TOP = (38, 132, 214)
ACCENT_BOTTOM = (18, 78, 160)
WHITE = (255, 255, 255)


def vertical_gradient(size, top, bottom):
    w, h = size
    img = Image.new("RGBA", size)
    px = img.load()
    for y in range(h):
        t = y / max(1, h - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
        for x in range(w):
            px[x, y] = c
    return img


def app_icon(size):
    s = size * 4
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle([s * 0.04, s * 0.04, s * 0.96, s * 0.96], radius=s * 0.2, fill=255)
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    img.paste(vertical_gradient((s, s), ACCENT_TOP, ACCENT_BOTTOM), (0, 0), mask)
    d = ImageDraw.Draw(img)
    # A play triangle turning into an arrow: "convert and play".
    d.polygon([(s * 0.36, s * 0.26), (s * 0.36, s * 0.74), (s * 0.76, s * 0.5)], fill=WHITE)
    d.rectangle([s * 0.2, s * 0.42, s * 0.36, s * 0.58], fill=WHITE)
    return img.resize((size, size), Image.LANCZOS)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    sizes = [16, 24, 32, 48, 64, 256]
    icons = [app_icon(n) for n in sizes]
    icons[-1].save(os.path.join(out, "Movalto.ico"), sizes=[(n, n) for n in sizes],
                   append_images=icons[:-1], bitmap_format="bmp")


if __name__ == "__main__":
    main()
