#!/usr/bin/python3
"""Writes the small pictures the widget tests load as resources.

Usage: make_fixtures.py <output folder>
Every picture has a layout the tests know (see the constants in
widgets/tests/Fixtures.h): solid state colours with a magenta key column, a
16-colour toolbar strip, an icon with a transparent frame, a cursor.
"""
import os
import struct
import sys

MAGENTA = (255, 0, 255)


def bmp24(width, height, pixel):
    """A bottom-up 24-bit BMP file; pixel(x, y) gives (r, g, b) with y from the top."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)) + header + data


# The standard 16-colour palette (index: (r, g, b)).
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
    (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
    (0, 255, 255), (255, 255, 255),
]


def bmp4(width, height, index):
    """A bottom-up 4-bit BMP with the standard palette; index(x, y) gives a palette index."""
    stride = ((width * 4 + 31) // 32) * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(width):
            v = index(x, y)
            if x % 2 == 0:
                row[x // 2] |= v << 4
            else:
                row[x // 2] |= v
        rows.append(bytes(row))
    data = b"".join(rows)
    palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE16)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(data), 2835, 2835, 16, 16)
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + palette + data


def dib_with_mask(size, colour, opaque):
    """A 24-bit image (height doubled for the AND mask) as icons and cursors store it."""
    stride = (size * 3 + 3) // 4 * 4
    colour_rows = []
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for x in range(size):
            r, g, b = colour if opaque(x, y) else (0, 0, 0)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        colour_rows.append(bytes(row))
    mask_stride = ((size + 31) // 32) * 4
    mask_rows = []
    for y in range(size - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(size):
            if not opaque(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        mask_rows.append(bytes(row))
    body = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0, len(body), 0, 0, 0, 0)
    return header + body


def icon_file(size, colour, opaque, cursor=False, hot=(0, 0)):
    image = dib_with_mask(size, colour, opaque)
    kind = 2 if cursor else 1
    planes_or_x, bits_or_y = (hot[0], hot[1]) if cursor else (1, 24)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, planes_or_x, bits_or_y, len(image), 6 + 16)
    return struct.pack("<HHH", 0, kind, 1) + entry + image


STRIP4 = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]


def card_body(x, y):
    """A yellow folder with a darker tab, on white."""
    if 4 <= x < 14 and 6 <= y < 10:
        return (214, 160, 40)
    if 4 <= x < 28 and 9 <= y < 26:
        return (214, 160, 40) if x in (4, 27) or y in (9, 25) else (250, 204, 80)
    return (255, 255, 255)


def card_strip(x, y):
    """Two 16 x 16 cells on magenta: a blue disc with a white mark, then a grey one."""
    cx, cy = x % 16 - 7.5, y - 7.5
    inside = cx * cx + cy * cy <= 49
    if not inside:
        return MAGENTA
    if -1 <= cx <= 1 and (-5 <= cy <= 1 or 3 <= cy <= 5):
        return (255, 255, 255)
    return (30, 90, 200) if x < 16 else (128, 128, 128)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def state(colour):
        # 20 x 12; the first 4 columns are the transparent key.
        return bmp24(20, 12, lambda x, y: MAGENTA if x < 4 else colour)

    files = {
        "state_over.bmp": state((255, 0, 0)),
        "state_normal.bmp": state((0, 160, 0)),
        "state_pressed.bmp": state((0, 0, 255)),
        # Four 16 x 15 images: a button-face frame around red, green, blue, yellow.
        "toolbar.bmp": bmp4(64, 15, lambda x, y: 7 if (x % 16 in (0, 15) or y in (0, 14)) else (9, 10, 12, 11)[x // 16]),
        # 16 x 16: an orange square inside a transparent 4-pixel frame.
        "icon.ico": icon_file(16, (255, 128, 0), lambda x, y: 4 <= x < 12 and 4 <= y < 12),
        "icon2.ico": icon_file(16, (0, 128, 255), lambda x, y: 4 <= x < 12 and 4 <= y < 12),
        "cursor.cur": icon_file(32, (0, 0, 0), lambda x, y: x < 8 and y < 8, cursor=True, hot=(1, 1)),
        # Markers for the HTML layout tests: 10 x 10, one colour each.
        "marker_red.bmp": bmp24(10, 10, lambda x, y: (255, 0, 0)),
        "marker_blue.bmp": bmp24(10, 10, lambda x, y: (0, 0, 255)),
        # A strip of four 16 x 16 cells: red, green, blue, yellow.
        "strip4.bmp": bmp24(64, 16, lambda x, y: STRIP4[x // 16]),
        # An 8 x 8 tile: its top-left 4 x 4 quarter dark, the rest light.
        "tile.bmp": bmp24(8, 8, lambda x, y: (40, 40, 120) if x < 4 and y < 4 else (230, 230, 250)),
        # The card pictures: a 32 x 32 folder beside the body text, and a
        # strip of two 16 x 16 help signs on a magenta key for the footer.
        "card_body.bmp": bmp24(32, 32, card_body),
        "card_strip.bmp": bmp24(32, 16, card_strip),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
