"""The look shared by every picture of Movalto: palette, drawing at 4x, and the
ways a finished picture is written (alpha PNG/ICO, or a 24-bit BMP whose
see-through parts are one key colour).

Coordinates given to a Canvas are in target pixels (floats allowed); the
canvas draws at SCALE times that size and box-filters down, so edges come out
smooth without the ringing of sharper filters.
"""
import os
import struct

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SCALE = 4

# One blue accent and its steps, neutral inks, and a warm colour kept for
# the actions that end something (Stop, Delete).
ACCENT = (38, 132, 214)
ACCENT_DARK = (18, 78, 160)
ACCENT_DEEP = (14, 58, 122)
ACCENT_LIGHT = (112, 178, 240)
ACCENT_PALE = (220, 236, 252)
INK = (40, 52, 70)
INK_SOFT = (92, 106, 128)
LINE = (200, 210, 222)
PAPER = (250, 252, 255)
WHITE = (255, 255, 255)
WARM = (226, 84, 62)
WARM_DARK = (178, 52, 38)
GOOD = (34, 160, 110)

# The dialog face the keyed bitmaps are drawn for: their soft edges are mixed
# with it, since a key colour can only be fully in or fully out.
FACE = (240, 240, 240)

# COLORREF keys of the button bitmaps, as RGB.
KEY_BLUE = (0, 0, 255)       # COLORREF 0xFF0000
KEY_MAGENTA = (255, 0, 255)  # COLORREF 0xFF00FF
KEY_NOTIFIER = (0, 0, 200)   # red 0, green 0, blue 200

FONT_DIR = "/usr/share/fonts/truetype/dejavu"


def font(size, bold=True, condensed=False):
    name = "DejaVuSans"
    if condensed:
        name += "Condensed"
    if bold:
        name += "-Bold"
    path = os.path.join(FONT_DIR, name + ".ttf")
    try:
        return ImageFont.truetype(path, max(1, int(round(size))))
    except OSError:
        return ImageFont.load_default()


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighter(c, t):
    return mix(c, WHITE, t)


def darker(c, t):
    return mix(c, (0, 0, 0), t)


def rgba(c, alpha=255):
    return tuple(c[:3]) + (alpha,)


class Canvas:
    """An RGBA picture drawn at SCALE; every shape is composited as a layer, so
    translucent fills blend instead of replacing what lies below."""

    def __init__(self, width, height, background=None, scale=SCALE):
        self.w = width
        self.h = height
        self.s = scale
        bg = (0, 0, 0, 0) if background is None else rgba(background)
        self.img = Image.new("RGBA", (width * scale, height * scale), bg)

    # -- coordinates ---------------------------------------------------------
    def _p(self, v):
        return v * self.s

    def _box(self, box):
        x0, y0, x1, y1 = box
        # The far edge is exclusive, as in Win32 rectangles.
        return [self._p(x0), self._p(y0), self._p(x1) - 1, self._p(y1) - 1]

    def _pts(self, points):
        return [(self._p(x), self._p(y)) for x, y in points]

    # -- layers --------------------------------------------------------------
    def mask(self):
        m = Image.new("L", self.img.size, 0)
        return m, ImageDraw.Draw(m)

    def paint(self, mask, fill):
        """Composites `fill` (a colour, a colour with alpha, or an RGBA
        image of the canvas size) through `mask`."""
        if isinstance(fill, Image.Image):
            layer = fill.copy()
            alpha = Image.composite(layer.getchannel("A"), Image.new("L", self.img.size, 0), mask)
            layer.putalpha(alpha)
        else:
            colour = rgba(fill[:3], fill[3] if len(fill) > 3 else 255)
            layer = Image.new("RGBA", self.img.size, colour)
            if colour[3] != 255:
                mask = mask.point(lambda v, a=colour[3]: v * a // 255)
            layer.putalpha(mask)
        self.img.alpha_composite(layer)

    def gradient(self, top, bottom, box=None):
        """A vertical gradient image of the canvas size (between box's top and
        bottom when given)."""
        w, h = self.img.size
        y0, y1 = (0, h) if box is None else (self._p(box[1]), self._p(box[3]))
        column = Image.new("RGBA", (1, h))
        px = column.load()
        for y in range(h):
            t = min(1.0, max(0.0, (y - y0) / max(1, y1 - y0 - 1)))
            px[0, y] = rgba(mix(top, bottom, t))
        return column.resize((w, h))

    # -- shapes ----------------------------------------------------------------
    def rect(self, box, fill, radius=0):
        m, d = self.mask()
        if radius > 0:
            d.rounded_rectangle(self._box(box), radius=self._p(radius), fill=255)
        else:
            d.rectangle(self._box(box), fill=255)
        self.paint(m, fill)

    def frame(self, box, colour, width=1.0, radius=0):
        m, d = self.mask()
        b = self._box(box)
        if radius > 0:
            d.rounded_rectangle(b, radius=self._p(radius), fill=255)
            inner = [b[0] + self._p(width), b[1] + self._p(width), b[2] - self._p(width), b[3] - self._p(width)]
            d.rounded_rectangle(inner, radius=max(0, self._p(radius - width)), fill=0)
        else:
            d.rectangle(b, outline=255, width=max(1, int(self._p(width))))
        self.paint(m, colour)

    def ellipse(self, box, fill):
        m, d = self.mask()
        d.ellipse(self._box(box), fill=255)
        self.paint(m, fill)

    def ring(self, box, colour, width):
        m, d = self.mask()
        d.ellipse(self._box(box), outline=255, width=max(1, int(self._p(width))))
        self.paint(m, colour)

    def circle(self, cx, cy, r, fill):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill)

    def polygon(self, points, fill):
        m, d = self.mask()
        d.polygon(self._pts(points), fill=255)
        self.paint(m, fill)

    def line(self, points, colour, width=1.0, round_caps=True):
        m, d = self.mask()
        pts = self._pts(points)
        w = max(1, int(self._p(width)))
        d.line(pts, fill=255, width=w, joint="curve")
        if round_caps:
            r = w / 2.0
            for x, y in (pts[0], pts[-1]):
                d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        self.paint(m, colour)

    def arc(self, box, start, end, colour, width=1.0):
        m, d = self.mask()
        d.arc(self._box(box), start, end, fill=255, width=max(1, int(self._p(width))))
        self.paint(m, colour)

    def pie(self, box, start, end, fill):
        m, d = self.mask()
        d.pieslice(self._box(box), start, end, fill=255)
        self.paint(m, fill)

    def text(self, cx, cy, s, colour, size, bold=True, condensed=False, max_width=None):
        """Text centred on (cx, cy); shrunk until it fits max_width."""
        m, d = self.mask()
        size_px = size
        while True:
            f = font(self._p(size_px), bold, condensed)
            left, top, right, bottom = d.textbbox((0, 0), s, font=f)
            if max_width is None or right - left <= self._p(max_width) or size_px <= 4:
                break
            size_px -= 0.5
        x = self._p(cx) - (left + right) / 2.0
        y = self._p(cy) - (top + bottom) / 2.0
        d.text((x, y), s, font=f, fill=255)
        self.paint(m, colour)

    def shape_mask(self, draw_fn):
        """A mask made by draw_fn(draw, p) where p scales a value."""
        m, d = self.mask()
        draw_fn(d, self._p)
        return m

    def outline_mask(self, mask, width):
        """The ring of `width` target pixels around a mask."""
        size = int(self._p(width)) * 2 + 1
        grown = mask.filter(ImageFilter.MaxFilter(size | 1))
        return Image.composite(grown, Image.new("L", grown.size, 0), Image.eval(mask, lambda v: 255 - v))

    def shadow(self, mask, offset=(0, 1), blur=1.5, alpha=70):
        m = mask.filter(ImageFilter.GaussianBlur(self._p(blur)))
        shifted = Image.new("L", m.size, 0)
        shifted.paste(m, (int(self._p(offset[0])), int(self._p(offset[1]))))
        self.paint(shifted, (0, 0, 0, alpha))

    # -- results ---------------------------------------------------------------
    def result(self):
        if self.s == 1:
            return self.img.copy()
        return self.img.reduce(self.s)


def keyed(img, key, matte=FACE, threshold=110):
    """An RGB picture for a key-colour bitmap: pixels below `threshold`
    alpha become the key, the rest are mixed with the matte and made opaque."""
    src = img.convert("RGBA")
    out = Image.new("RGB", src.size, key)
    sp = src.load()
    op = out.load()
    for y in range(src.size[1]):
        for x in range(src.size[0]):
            r, g, b, a = sp[x, y]
            if a < threshold:
                continue
            t = a / 255.0
            c = (int(round(r * t + matte[0] * (1 - t))), int(round(g * t + matte[1] * (1 - t))),
                 int(round(b * t + matte[2] * (1 - t))))
            if c == key:
                c = (c[0], c[1], min(255, c[2] + 1) if c[2] < 255 else 254)
            op[x, y] = c
    return out


def save_bmp24(img, path):
    """A bottom-up 24-bit BMP with no colour table, which every loader takes."""
    rgb = img.convert("RGB")
    w, h = rgb.size
    row_bytes = (w * 3 + 3) // 4 * 4
    px = rgb.load()
    data = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b = px[x, y]
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def save_ico(images, path):
    """An icon file with one 32-bit image per size (largest first is not
    required; each entry names its own size)."""
    images = sorted(images, key=lambda i: i.size[0], reverse=True)
    images[0].save(path, format="ICO", sizes=[i.size for i in images], append_images=images[1:],
                   bitmap_format="bmp")


def save_cur(image, hotspot, path):
    """A cursor file: an icon file whose header says "cursor" and whose
    directory entry carries the hot spot instead of planes and bit count."""
    tmp = path + ".ico"
    image.save(tmp, format="ICO", sizes=[image.size], bitmap_format="bmp")
    with open(tmp, "rb") as f:
        data = bytearray(f.read())
    os.remove(tmp)
    struct.pack_into("<H", data, 2, 2)
    struct.pack_into("<HH", data, 6 + 4, hotspot[0], hotspot[1])
    with open(path, "wb") as out:
        out.write(data)
