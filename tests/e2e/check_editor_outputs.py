#!/usr/bin/env python3
"""Reads what the movie editor's end-to-end run left: the still the editor
grabbed against ffmpeg's own picture at 5 s, and the converted file with
ffprobe and a decoded frame: its length is the trim's (with the lead-in
the program adds before a trimmed start), its frame the
profile's, the picture inside it only the cropped quadrant, the watermark
blended where it was dropped and the caption's ink inside its rectangle.

usage: check_editor_outputs.py FACTSFILE
"""
import subprocess
import sys

from PIL import Image

sys.dont_write_bytecode = True  # nothing written into the source tree
from output_lists import read_list, unix_path  # noqa: E402

TOP_LEFT = (200, 50, 50)
WATERMARK = (255, 255, 255, 128)  # white at half opacity
FRAME_SECONDS = 0.04
# The program widens a trimmed start by this much (the convert command's
# lead-in), and the encoder converts from there.
LEAD_IN_SECONDS = 0.3


def numbers(text):
    return [int(v) for v in text.split(",")]


def luma(p):
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]


def near(p, q, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(p, q))


def main():
    failures = []
    try:
        facts = dict(line.split("=", 1) for line in read_list(sys.argv[1]))
    except OSError as e:
        print(f"no facts of the editor's run ({e}): did the run pass?")
        return 1

    # The still: the clip's own size, and ffmpeg's picture at 5 s.
    still = Image.open(unix_path(facts["still"])).convert("RGB")
    reference = Image.open(unix_path(facts["reference"])).convert("RGB")
    if still.size != reference.size:
        failures.append(f"the still is {still.size}, ffmpeg's picture {reference.size}")
    else:
        a, b = still.load(), reference.load()
        w, h = still.size
        total = sum(abs(x - y) for yy in range(0, h, 2) for xx in range(0, w, 2) for x, y in zip(a[xx, yy], b[xx, yy]))
        mean = total / (3 * (w // 2) * (h // 2))
        # The counter lies in the bottom-right quadrant: another frame shows other digits.
        counter = [abs(x - y) for yy in range(330, 400) for xx in range(410, 560) for x, y in zip(a[xx, yy], b[xx, yy])]
        counter_mean = sum(counter) / len(counter)
        if mean > 4 or counter_mean > 12:
            failures.append(f"the still differs from ffmpeg's picture at 5 s: mean {mean:.1f}, "
                            f"counter {counter_mean:.1f}")

    out = unix_path(facts["output"])
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=width,height:format=duration", "-of", "default=noprint_wrappers=1", out],
                           capture_output=True, text=True, timeout=60)
    if probe.returncode != 0:
        print(f"FAIL {out}: ffprobe cannot read it: {probe.stderr.strip()}")
        return 1
    values = dict(line.split("=", 1) for line in probe.stdout.splitlines() if "=" in line)
    frame_w, frame_h = numbers(facts["frame"])
    start, end = numbers(facts["trim"])
    duration = float(values.get("duration", "nan"))
    if (int(values.get("width", 0)), int(values.get("height", 0))) != (frame_w, frame_h):
        failures.append(f"the frame is {values.get('width')}x{values.get('height')}, not {frame_w}x{frame_h}")
    expected = end - start + (LEAD_IN_SECONDS if start > LEAD_IN_SECONDS else 0)
    if abs(duration - expected) > FRAME_SECONDS + 0.001:
        failures.append(f"the length is {duration:.3f} s, not {expected:.2f} s within a frame")

    # Where the picture lies: the crop fitted into the frame, centred.
    cx, cy, cw, ch = numbers(facts["crop"])
    scale = min(frame_w / cw, frame_h / ch)
    pw, ph = int(cw * scale) // 2 * 2, int(ch * scale) // 2 * 2
    x0, y0 = (frame_w - pw) // 2 // 2 * 2, (frame_h - ph) // 2 // 2 * 2

    def to_output(mx, my):
        return x0 + (mx - cx) * pw / cw, y0 + (my - cy) * ph / ch

    raw = subprocess.run(["ffmpeg", "-v", "error", "-ss", "1.0", "-i", out, "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, timeout=120).stdout
    if len(raw) != frame_w * frame_h * 3:
        failures.append(f"no decoded frame ({len(raw)} bytes)")
        return report(failures)
    frame = Image.frombytes("RGB", (frame_w, frame_h), raw).load()

    px, py, pww, pwh = numbers(facts["picture"])
    wl, wt = to_output(px, py)
    wr, wb = to_output(px + pww, py + pwh)
    kl, kt, kr, kb = numbers(facts["caption"])
    ckl, ckt = to_output(kl, kt)
    ckr, ckb = to_output(kr, kb)

    def inside(x, y, box, margin):
        return box[0] - margin <= x < box[2] + margin and box[1] - margin <= y < box[3] + margin

    wbox, cbox = (wl, wt, wr, wb), (ckl, ckt, ckr, ckb)
    # Only the top-left quadrant's colour in the picture, black bars beside it.
    wrong = checked = 0
    for y in range(4, frame_h - 4, 12):
        for x in range(4, frame_w - 4, 12):
            p = frame[x, y]
            if not (x0 + 6 <= x < x0 + pw - 6):
                if x < x0 - 6 or x >= x0 + pw + 6:
                    checked += 1
                    wrong += 0 if max(p) < 40 else 1
                continue
            if inside(x, y, wbox, 8) or inside(x, y, cbox, 16):
                continue
            checked += 1
            wrong += 0 if near(p, TOP_LEFT, 35) else 1
    if wrong > checked // 100:
        failures.append(f"{wrong} of {checked} sampled pixels are neither the top-left quadrant nor the bars")

    # The watermark: white at half opacity over the quadrant, within two pixels.
    alpha = WATERMARK[3] / 255
    blended = tuple(round(alpha * w + (1 - alpha) * q) for w, q in zip(WATERMARK[:3], TOP_LEFT))
    mid_x, mid_y = int((wl + wr) / 2), int((wt + wb) / 2)
    if not near(frame[mid_x, mid_y], blended, 30):
        failures.append(f"the watermark's middle is {frame[mid_x, mid_y]}, not about {blended}")
    half = (luma(blended) + luma(TOP_LEFT)) / 2
    row = [luma(frame[x, mid_y]) for x in range(frame_w)]
    column = [luma(frame[mid_x, y]) for y in range(frame_h)]

    def edge(values, lo, hi):
        # The first place the brightness crosses the middle between the two colours.
        for i in range(max(lo, 1), min(hi, len(values))):
            if (values[i - 1] < half) != (values[i] < half):
                return i
        return None

    for name, values, expected in (("left", row, wl), ("right", row, wr), ("top", column, wt),
                                   ("bottom", column, wb)):
        found = edge(values, int(expected) - 8, int(expected) + 9)
        if found is None or abs(found - expected) > 2:
            failures.append(f"the watermark's {name} edge is at {found}, not {expected:.1f} within two pixels")

    # The caption: white ink inside its rectangle, none outside it. The
    # rectangle was measured with the panel's smaller font: text drawn three
    # times as large runs a little wider, so it is given a tenth of its width.
    slack = (ckr - ckl) / 10
    wide_cbox = (ckl - slack, ckt, ckr + slack, ckb)
    ink_in = ink_out = 0
    for y in range(0, frame_h, 2):
        for x in range(x0, x0 + pw, 2):
            p = frame[x, y]
            if min(p) > 225:
                if inside(x, y, wide_cbox, 6):
                    ink_in += 1
                elif not inside(x, y, wbox, 4):
                    ink_out += 1
    if ink_in < 30 or ink_out > 3:
        failures.append(f"caption ink: {ink_in} pixels inside its rectangle, {ink_out} outside")
    return report(failures)


def report(failures):
    for f in failures:
        print("FAIL", f)
    if not failures:
        print("ok: the still, the trim, the crop, the watermark and the caption reached the output")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
