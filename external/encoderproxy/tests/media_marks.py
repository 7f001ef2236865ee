"""What a decoding of a media file shows of its marks: where its white
flashes and its beeps start, and how far they lie from where they belong.
Shared by the encoder's case table and the end-to-end runs' checks."""
import json
import re
import subprocess

MARK_TOLERANCE = 0.1


def run(args):
    return subprocess.run(args, capture_output=True, timeout=600).stdout


def stream_kinds(path):
    text = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "json", path])
    return {s["codec_type"] for s in json.loads(text or "{}").get("streams", [])}


def read_output(path, kinds):
    """What one decoding of the file shows, on its clock: {kind: (first
    start, last end)} of its decoded pictures and sound, where the white
    flashes start, and where the beeps start (the ends of quiet stretches,
    every sample below a quarter of full scale for 20 ms, that a quiet
    stretch follows again: the sound's own end closes its last one).
    `kinds`: the streams it should hold; when it holds others, they are
    looked up and it is decoded again."""
    try:
        return decode(path, kinds)
    except RuntimeError:
        return decode(path, stream_kinds(path))


def decode(path, kinds):
    graphs, maps = [], []
    if "video" in kinds:
        graphs.append("[0:v:0]scale=64:48,showinfo[v]")
        maps += ["-map", "[v]"]
    if "audio" in kinds:
        graphs.append("[0:a:0]silencedetect=noise=0.25:duration=0.02,ashowinfo[a]")
        maps += ["-map", "[a]"]
    if not graphs:
        return {}, [], []
    # A flash shows as well in a picture decoded small and rough: quicker. Not
    # in WMV's pictures: decoded small, a letterboxed flash loses its light.
    small = [] if path.lower().endswith(".wmv") else ["-lowres", "3"]
    result = subprocess.run(["ffmpeg", "-v", "info", "-copyts", *small, "-skip_loop_filter", "all", "-i",
                             path, "-filter_complex", ";".join(graphs), *maps, "-f", "null", "-"],
                            capture_output=True, timeout=600)
    if result.returncode != 0:
        raise RuntimeError(f"{path} does not hold {' and '.join(sorted(kinds))}")
    text = result.stderr.decode(errors="replace")
    spans, flashes, lit, pictures = {}, [], False, []
    for m in re.finditer(r"Parsed_showinfo.*? pts_time:\s*([-\d.e]+).*?mean:\[(\d+)", text):
        at = float(m.group(1))
        pictures.append(at)
        bright = int(m.group(2)) > 128
        if bright and not lit:
            flashes.append(at)
        lit = bright
    if pictures:
        steps = sorted(b - a for a, b in zip(pictures, pictures[1:]) if b > a)
        frame = steps[len(steps) // 2] if steps else 0.0
        spans["video"] = (min(pictures), max(pictures) + frame)
    for m in re.finditer(r"Parsed_ashowinfo.*? pts_time:\s*([-\d.e]+).*?rate:(\d+) nb_samples:(\d+)", text):
        at, end = float(m.group(1)), float(m.group(1)) + int(m.group(3)) / int(m.group(2))
        first, last = spans.get("audio", (at, end))
        spans["audio"] = (min(first, at), max(last, end))
    events = re.findall(r"silence_(start|end):\s*([-\d.e]+)", text)
    beeps = [float(at) for n, (kind, at) in enumerate(events)
             if kind == "end" and any(later == "start" for later, _ in events[n + 1:])]
    return spans, flashes, beeps


def check_marks(zero, marks, found):
    """(worst offset, problems) of the marks of the kinds the output holds;
    `found`: {kind: the starts of its flashes or beeps}."""
    problems, worst = [], 0.0
    for kind, word in (("v", "flash"), ("a", "beep")):
        if kind not in found:
            continue
        seen = [t - zero for t in found[kind]]
        wanted = [t for t, k in marks if kind in k]
        for t in wanted:
            near = min(seen, key=lambda f: abs(f - t), default=None)
            if near is None or abs(near - t) > MARK_TOLERANCE:
                problems.append(f"the {word} of {t:.2f} s " +
                                ("is missing" if near is None else f"is nearest at {near:.2f} s"))
            else:
                worst = max(worst, near - t, key=abs)
        for f in seen:
            if all(abs(f - t) > MARK_TOLERANCE for t in wanted):
                problems.append(f"a {word} at {f:.2f} s where none belongs")
    return worst, problems
