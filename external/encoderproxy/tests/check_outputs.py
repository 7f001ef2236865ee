#!/usr/bin/env python3
"""Checks the files that the encoder tests converted, with ffprobe and ffmpeg.

The Windows test program lists each output in expected-outputs.txt as
"file=NAME key=value ...". Keys:
  vcodec, acodec   codec names as ffprobe gives them ("-": no such stream)
  width, height    picture size
  rate             frame rate (a number or a fraction)
  tag              the video stream's four-character code
  duration         seconds; the video holds this many seconds to within one
                   frame, and the file to within one frame and the encoder delay
  nav=1            an MPEG-2 program stream whose VOBUs start with DVD navigation packs
  tone=HZ          the sound is a tone of about that frequency
  level=R of=NAME  the sound's level is R times that of output NAME (within 10%)
  overlay=green-over-red   the top-left quarter is green, the rest red, at 0.5 s
  overlay=R,G,B-over-red   the middle of the top-left quarter is that colour within
                   5 levels (its stream read by the matrix it names), the rest red
  colour=R,G,B     the middle of the picture is that colour within 5 levels at
                   0.5 s (its stream read by the matrix it names)
  letterbox=N      the top N rows are black, the middle is not
  subtitles=white  white text in the lower part of the picture at 1 s
  arate, channels  the sound's sample rate and channel count
  dar              the display aspect ratio ("4:3")
  artist           the file's artist tag
  crop=red         the whole picture is red (the blue half was cut away)
  kinds=K,K        exactly these kinds of picture and sound stream ("video,audio")
  silent=1         the sound is silence
  downmix=CLIP     made from the clip CLIP of more than two channels: each of
                   its tones comes out in the left channel at the level that
                   ffmpeg's own downmix into 16-bit PCM (ffmpeg -ac 2) gives it,
                   within 1 dB, and no decoded sample is at full scale
  ends=CLIP        made from the clip CLIP: its picture and its sound each end
                   where the clip's decoded pictures and sound end (the later of
                   the two, counted from the first), within 0.1 s
  joined=A+B       made of clip A then clip B (red, 880 Hz): the picture runs
                   on without a gap, the red starts where A's decoded frames
                   end and within 0.05 s of the 880 Hz tone, and the whole
                   lasts as long as both clips' frames, within 0.1 s
  changes=CLIP     made from a clip of stream_changes.py whose streams change
                   or jump midway: checked as that module says
  pieces=N         the output continues in NAME.part1 .. (N-1 pieces), each a
                   whole number of 2,048-byte packs; they are checked as one file
  sar              the sample aspect ratio ("32:27")
  fills=1          the picture reaches every edge of the frame: no bars
  colours=P/T/M/R  the video stream's primaries, transfer, matrix and range tags
  tonemap=CLIP     made from the HDR clip CLIP: the picture is within
                   tone_mapping.BOUND of ffmpeg's own zscale/tonemap conversion
                   of it (the distance is printed)

usage: check_outputs.py OUTDIR
"""
import concurrent.futures
import contextlib
import io
import json
import math
import multiprocessing
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
import stream_changes  # noqa: E402
import tone_mapping  # noqa: E402

folder = sys.argv[1]
# Our own DVD authoring driver (native tree): a DVD stream must be one it takes as a title.
author_driver = sys.argv[2] if len(sys.argv) > 2 else None
failures = []
checked = 0


def fail(name, text):
    failures.append(f"{name}: {text}")


def fraction(text):
    if "/" in text:
        num, den = text.split("/")
        return float(num) / float(den) if float(den) else 0.0
    return float(text)


def probe(path, count=False):
    args = ["ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json"]
    if count:
        args.insert(3, "-count_frames")
    result = subprocess.run(args + [path], capture_output=True, text=True)
    if result.returncode != 0:
        return None
    return json.loads(result.stdout)


def raw_frame(path, seconds, width, height):
    result = subprocess.run(["ffmpeg", "-v", "error", "-ss", str(seconds), "-i", path, "-frames:v", "1",
                             "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True)
    data = result.stdout
    return data if len(data) == width * height * 3 else None


def pixel(data, width, x, y):
    i = (y * width + x) * 3
    return data[i], data[i + 1], data[i + 2]


def sound_body(path):
    """The sound as 16 kHz mono samples, without its first and last 0.2 s
    (encoder delay, fades)."""
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "16000",
                             "-f", "s16le", "-"], capture_output=True)
    samples = struct.unpack(f"<{len(result.stdout) // 2}h", result.stdout[: len(result.stdout) // 2 * 2])
    return samples[3200:-3200]


def tone(path):
    body = sound_body(path)
    if len(body) < 1600:
        return 0.0
    # Rising zero crossings per second.
    crossings = sum(1 for a, b in zip(body, body[1:]) if a < 0 <= b)
    return crossings / (len(body) / 16000.0)


def level(path):
    body = sound_body(path)
    return (sum(s * s for s in body) / len(body)) ** 0.5 if body else 0.0


def tone_amplitude(path, channel, freq):
    """The amplitude of a tone in one channel of the first sound stream, over
    one second from 1 s in (Goertzel)."""
    info = probe(path)
    audio = next(s for s in info["streams"] if s["codec_type"] == "audio")
    rate, channels = int(audio["sample_rate"]), int(audio["channels"])
    result = subprocess.run(["ffmpeg", "-v", "error", "-ss", "1", "-i", path, "-vn", "-t", "1",
                             "-f", "s16le", "-acodec", "pcm_s16le", "-"], capture_output=True)
    count = len(result.stdout) // 2
    samples = struct.unpack(f"<{count}h", result.stdout[: count * 2])[channel::channels]
    k = 2 * math.cos(2 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x / 32768.0 + k * s1 - s2, s1
    return 2 * math.sqrt(max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / max(len(samples), 1)


def stream_ends(path):
    """Where the decoded pictures and sound end, in seconds from the first
    decoded frame of either: {"video": end, "audio": end}."""
    result = subprocess.run(["ffprobe", "-v", "quiet", "-show_entries",
                             "frame=media_type,best_effort_timestamp_time,pkt_duration_time", "-of", "csv=p=0", path],
                            capture_output=True, text=True)
    first, ends = None, {}
    for line in result.stdout.splitlines():
        kind, at, length = (line.split(",") + ["", "", ""])[:3]
        try:
            at, length = float(at), float(length)
        except ValueError:
            continue
        first = at if first is None else min(first, at)
        ends[kind] = max(ends.get(kind, at), at + length)
    return {kind: end - first for kind, end in ends.items()}


def picture_times(path):
    """Each decoded picture's time on the file's clock, and whether it is red."""
    text = subprocess.run(["ffmpeg", "-v", "info", "-copyts", "-i", path, "-map", "0:v:0", "-vf", "showinfo",
                           "-fps_mode", "passthrough", "-f", "null", "-"], capture_output=True, text=True).stderr
    pictures = []
    for m in re.finditer(r"pts_time:\s*([-\d.]+).*?mean:\[(\d+) (\d+) (\d+)\]", text):
        pictures.append((float(m.group(1)), int(m.group(4)) > 200))
    return pictures


def tone_rises(path, freq, window=0.02, windows=5):
    """Where the sound first holds a tone of about `freq` (above 3/4 of it)
    for `windows` windows in a row, in seconds on the file's clock."""
    info = probe(path)
    audio = next(s for s in info["streams"] if s["codec_type"] == "audio")
    start = float(audio.get("start_time", 0) or 0)
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "16000",
                             "-f", "s16le", "-"], capture_output=True)
    samples = struct.unpack(f"<{len(result.stdout) // 2}h", result.stdout[: len(result.stdout) // 2 * 2])
    size = int(16000 * window)
    high = [sum(1 for a, b in zip(samples[i:i + size], samples[i + 1:i + size]) if a < 0 <= b) / window > freq * 0.75
            for i in range(0, len(samples) - size, size)]
    for i in range(len(high) - windows + 1):
        if all(high[i:i + windows]):
            return start + i * window
    return None


def joined_problems(path, first_clip, second_clip):
    """What is wrong with an output of `first_clip` then `second_clip` (red,
    880 Hz) joined: a gap in the picture, the second part's picture starting
    elsewhere than where the first's frames end or apart from its sound, a
    length other than both clips'."""
    pictures = picture_times(path)
    if len(pictures) < 2:
        return ["too few pictures to check the join"]
    steps = sorted(b[0] - a[0] for a, b in zip(pictures, pictures[1:]))
    step = steps[len(steps) // 2]
    problems = []
    for a, b in zip(pictures, pictures[1:]):
        if b[0] - a[0] > 1.5 * step:
            problems.append(f"the picture stops for {b[0] - a[0]:.2f} s at {a[0] - pictures[0][0]:.2f} s")
    first = max(stream_ends(first_clip).values())
    both = first + max(stream_ends(second_clip).values())
    red = next((t for t, is_red in pictures if is_red), None)
    if red is None:
        return problems + ["no red picture: the second part is missing"]
    if abs(red - pictures[0][0] - first) > step + 0.01:
        problems.append(f"the second part's picture starts at {red - pictures[0][0]:.2f} s; "
                        f"the first part's frames end at {first:.2f} s")
    tone_at = tone_rises(path, 880)
    if tone_at is None or abs(tone_at - red) > 0.05:
        problems.append(f"the second part's sound starts at {tone_at}, its picture at {red:.2f} s")
    lasts = pictures[-1][0] + step - pictures[0][0]
    if abs(lasts - both) > 0.1:
        problems.append(f"the picture lasts {lasts:.2f} s; both clips' frames last {both:.2f} s")
    return problems


# The tones of the surround clips (make_clips.py) that reach the left channel.
DOWNMIX_TONES = {"surround51.mkv": (300, 500, 700), "loud71.mkv": (1000,)}


def full_scale_samples(path):
    """How many samples of the decoded sound are at full scale."""
    result = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-vn", "-f", "s16le", "-acodec", "pcm_s16le", "-"],
                            capture_output=True)
    count = len(result.stdout) // 2
    return sum(1 for s in struct.unpack(f"<{count}h", result.stdout[: count * 2]) if s >= 32767 or s <= -32768)


def nav_packs(data):
    """VOBUs of a DVD program stream: packs that start with a pack header, a
    system header and the PCI packet of a navigation pack."""
    count = 0
    first_is_nav = False
    for offset in range(0, len(data) - 2048 + 1, 2048):
        pack = data[offset: offset + 2048]
        if pack[:4] != b"\x00\x00\x01\xba":
            return -1, False
        if pack[14:18] == b"\x00\x00\x01\xbb":
            header_len = struct.unpack(">H", pack[18:20])[0]
            at = 20 + header_len
            if pack[at: at + 4] == b"\x00\x00\x01\xbf" and pack[at + 6] == 0:
                count += 1
                if offset == 0:
                    first_is_nav = True
    return count, first_is_nav


def bars(data, width, height):
    """The edges of the picture that are black: bars baked into the frame."""
    def dark(points):
        return all(max(pixel(data, width, x, y)) < 40 for x, y in points)
    edges = {"top": [(x, 1) for x in range(width // 8, width, width // 8)],
             "bottom": [(x, height - 2) for x in range(width // 8, width, width // 8)],
             "left": [(1, y) for y in range(height // 8, height, height // 8)],
             "right": [(width - 2, y) for y in range(height // 8, height, height // 8)]}
    return [name for name, points in edges.items() if dark(points)]


def check(line):
    global checked
    fields = dict(part.split("=", 1) for part in line.split())
    name = fields["file"]
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        fail(name, "missing")
        return
    checked += 1
    pieces = int(fields.get("pieces", "1"))
    if pieces > 1:
        names = [path] + [f"{path}.part{i}" for i in range(1, pieces)]
        data = b""
        for piece in names:
            if not os.path.exists(piece):
                fail(name, f"{os.path.basename(piece)} is missing")
                return
            chunk = open(piece, "rb").read()
            if len(chunk) % 2048:
                fail(name, f"{os.path.basename(piece)} is {len(chunk)} bytes, not whole packs")
            data += chunk
        joined = tempfile.NamedTemporaryFile(suffix=".vob", delete=False)
        joined.write(data)
        joined.close()
        path = joined.name
    info = probe(path, count=True)
    if info is None:
        fail(name, "ffprobe cannot read it")
        return
    streams = info["streams"]
    video = next((s for s in streams if s["codec_type"] == "video"), None)
    audio = next((s for s in streams if s["codec_type"] == "audio"), None)
    for kind, stream in (("vcodec", video), ("acodec", audio)):
        if kind in fields:
            got = stream["codec_name"] if stream else "-"
            if got != fields[kind]:
                fail(name, f"{kind} {got}, expected {fields[kind]}")
    if audio:
        for key, got in (("arate", audio.get("sample_rate")), ("channels", audio.get("channels"))):
            if key in fields and str(got) != fields[key]:
                fail(name, f"{key} {got}, expected {fields[key]}")
    if "kinds" in fields:
        kinds = sorted(s["codec_type"] for s in streams if s["codec_type"] in ("video", "audio"))
        if kinds != sorted(fields["kinds"].split(",")):
            fail(name, f"streams {kinds}, expected {fields['kinds']}")
    if "silent" in fields and audio and level(path) > 1.0:
        fail(name, f"the sound is not silence (level {level(path):.1f})")
    if "downmix" in fields:
        clip = fields["downmix"]
        with tempfile.TemporaryDirectory() as scratch:
            reference = os.path.join(scratch, "reference.wav")
            subprocess.run(["ffmpeg", "-v", "error", "-i", os.path.join(folder, "..", "clips", clip), "-vn",
                            "-ac", "2", "-c:a", "pcm_s16le", reference], check=True)
            for freq in DOWNMIX_TONES[clip]:
                want = tone_amplitude(reference, 0, freq)
                got = tone_amplitude(path, 0, freq)
                db = 20 * math.log10(max(got, 1e-9) / want)
                if abs(db) > 1.0:
                    fail(name, f"the {freq} Hz tone comes out {db:+.1f} dB from ffmpeg -ac 2's level")
        clipped = full_scale_samples(path)
        if clipped:
            fail(name, f"{clipped} decoded samples are at full scale")
    if "changes" in fields:
        clip = os.path.join(folder, "..", "clips", fields["changes"])
        problems, described = stream_changes.check(path, clip)
        for problem in problems:
            fail(name, problem)
        print(f"{name}: {described}")
    if "joined" in fields:
        clips = [os.path.join(folder, "..", "clips", clip) for clip in fields["joined"].split("+")]
        for problem in joined_problems(path, *clips):
            fail(name, problem)
    if "ends" in fields:
        source = stream_ends(os.path.join(folder, "..", "clips", fields["ends"]))
        want = max(source.values()) if source else 0.0
        got = stream_ends(path)
        if not got or any(abs(end - want) > 0.1 for end in got.values()):
            fail(name, "ends at " + ", ".join(f"{k} {e:.2f} s" for k, e in sorted(got.items())) +
                 f"; the clip's frames end at {want:.2f} s")
    if "dar" in fields and video and video.get("display_aspect_ratio") != fields["dar"]:
        fail(name, f"display aspect {video.get('display_aspect_ratio')}, expected {fields['dar']}")
    if "sar" in fields and video and video.get("sample_aspect_ratio") != fields["sar"]:
        fail(name, f"sample aspect {video.get('sample_aspect_ratio')}, expected {fields['sar']}")
    if "colours" in fields and video:
        got = "/".join(video.get(k, "unknown") for k in ("color_primaries", "color_transfer", "color_space",
                                                         "color_range"))
        if got != fields["colours"]:
            fail(name, f"colours tagged {got}, expected {fields['colours']}")
    if "tonemap" in fields and video:
        source = os.path.join(folder, "..", "clips", fields["tonemap"])
        distance = tone_mapping.distance(path, source, video["width"], video["height"])
        if distance is None:
            fail(name, "no picture to compare with ffmpeg's tone mapping")
        else:
            print(f"{name}: {distance:.2f} from ffmpeg's tone mapping of {fields['tonemap']} "
                  f"(bound {tone_mapping.BOUND})")
            if distance > tone_mapping.BOUND:
                fail(name, f"{distance:.2f} from ffmpeg's tone mapping, more than {tone_mapping.BOUND}")
    if "artist" in fields:
        tags = {k.lower(): v for k, v in info["format"].get("tags", {}).items()}
        if tags.get("artist") != fields["artist"]:
            fail(name, f"artist {tags.get('artist')}, expected {fields['artist']}")
    if "tag" in fields and video and video.get("codec_tag_string") != fields["tag"]:
        fail(name, f"tag {video.get('codec_tag_string')}, expected {fields['tag']}")
    if video:
        for key in ("width", "height"):
            if key in fields and video[key] != int(fields[key]):
                fail(name, f"{key} {video[key]}, expected {fields[key]}")
    rate = fraction(video["avg_frame_rate"]) if video else 0.0
    if video and video["avg_frame_rate"] == "0/0":
        rate = fraction(video["r_frame_rate"])
    if "rate" in fields and abs(rate - fraction(fields["rate"])) > 0.01:
        fail(name, f"frame rate {rate:.3f}, expected {fraction(fields['rate']):.3f}")
    if "duration" in fields:
        want = float(fields["duration"])
        if video:
            frames = int(video.get("nb_read_frames", 0))
            frame = 1.0 / rate if rate else 0.04
            got = frames / rate if rate else 0.0
            if abs(got - want) > frame + 1e-6:
                fail(name, f"{frames} frames make {got:.3f} s, expected {want:.3f} s within one frame")
            slack = frame + 0.1  # the container adds the audio encoder's delay
        else:
            slack = 0.1
        total = float(info["format"].get("duration", 0))
        if abs(total - want) > slack:
            fail(name, f"the file lasts {total:.3f} s, expected {want:.3f} s")
    if "nav" in fields:
        count, first = nav_packs(open(path, "rb").read())
        seconds = float(fields.get("duration", "1"))
        if count < 0:
            fail(name, "not a stream of 2,048-byte packs")
        elif not first or count < max(1, int(seconds / 1.0)):
            fail(name, f"{count} navigation packs, first pack a navigation pack: {first}")
        else:
            # DVD authoring takes it as a title.
            if not author_driver or not os.access(author_driver, os.X_OK):
                fail(name, f"no DVD authoring driver to check it with ({author_driver}); build the native tree")
            else:
                with tempfile.TemporaryDirectory() as dvd:
                    result = subprocess.run([author_driver, "-o", dvd, path], capture_output=True, text=True)
                    if result.returncode != 0:
                        lines = (result.stderr.strip() or "no message").splitlines()
                        fail(name, "DVD authoring refuses it: " + lines[-1])
    if "tone" in fields:
        got = tone(path)
        want = float(fields["tone"])
        if abs(got - want) > want * 0.05:
            fail(name, f"tone {got:.0f} Hz, expected {want:.0f} Hz")
    if "level" in fields:
        reference = level(os.path.join(folder, fields["of"]))
        got = level(path) / reference if reference else 0.0
        want = float(fields["level"])
        if abs(got - want) > want * 0.1:
            fail(name, f"sound level {got:.3f} of {fields['of']}, expected {want:.3f}")
    if video and ("overlay" in fields or "letterbox" in fields or "subtitles" in fields or "crop" in fields
                  or "fills" in fields or "colour" in fields):
        w, h = video["width"], video["height"]
        seconds = 1.0 if "subtitles" in fields else 0.5
        data = raw_frame(path, seconds, w, h)
        if data is None:
            fail(name, "no picture could be decoded")
            return
        overlay = fields.get("overlay", "")
        if overlay.endswith("-over-red"):
            colour = overlay[: -len("-over-red")]
            if colour == "green":
                # The green quarter reaches the top edge: the overlay lies over
                # the whole picture, not where a smaller picture would have been.
                for y in (h // 4, 2):
                    r, g, b = pixel(data, w, w // 4, y)
                    if not (g > 180 and r < 80 and b < 80):
                        fail(name, f"overlay area at row {y} is {r},{g},{b}, expected green")
            else:
                got = pixel(data, w, w // 4, h // 4)
                if max(abs(a - int(b)) for a, b in zip(got, colour.split(","))) > 5:
                    fail(name, f"overlay area is {','.join(map(str, got))}, expected {colour}")
            r, g, b = pixel(data, w, 3 * w // 4, 3 * h // 4)
            if not (r > 180 and g < 80):
                fail(name, f"clear area is {r},{g},{b}, expected the red picture")
        if "colour" in fields:
            got = pixel(data, w, w // 2, h // 2)
            if max(abs(a - int(b)) for a, b in zip(got, fields["colour"].split(","))) > 5:
                fail(name, f"the picture is {','.join(map(str, got))}, expected {fields['colour']}")
        if fields.get("crop") == "red":
            for x in (w // 8, w // 2, 7 * w // 8):
                r, g, b = pixel(data, w, x, h // 2)
                if not (r > 180 and b < 80):
                    fail(name, f"pixel {x} is {r},{g},{b}, expected red all across")
        if "letterbox" in fields:
            rows = int(fields["letterbox"])
            top = max(max(pixel(data, w, x, y)) for x in range(0, w, 16) for y in range(0, rows - 2))
            middle = pixel(data, w, w // 2, h // 2)
            if top > 40 or max(middle) < 100:
                fail(name, f"bars reach {top}, middle {middle}")
        if "fills" in fields and bars(data, w, h):
            fail(name, f"black bars at the {' and '.join(bars(data, w, h))} of the {w}x{h} frame")
        if fields.get("subtitles") == "white":
            white = sum(1 for y in range(h // 2, h) for x in range(0, w, 2)
                        if min(pixel(data, w, x, y)) > 200)
            if white < 40:
                fail(name, f"{white} white pixels in the lower half, expected subtitle text")


def check_in_worker(line):
    """One output's check in a worker process: how many files it checked,
    its failures and what it printed."""
    global checked
    checked = 0
    failures.clear()
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        check(line)
    return checked, list(failures), printed.getvalue()


expected = os.path.join(folder, "expected-outputs.txt")
if not os.path.exists(expected):
    print(f"{expected} is missing: the conversions did not run")
    sys.exit(1)
# The outputs are independent, and each check waits mostly on the ffmpeg and
# ffprobe runs it starts: they are checked side by side, one worker a core,
# and told in the list's order.
lines = [line.strip() for line in open(expected) if line.strip()]
workers = max(1, min(len(lines), len(os.sched_getaffinity(0))))
with concurrent.futures.ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("fork")) as pool:
    for done, failed, printed in pool.map(check_in_worker, lines):
        checked += done
        failures.extend(failed)
        sys.stdout.write(printed)
for f in failures:
    print("FAIL", f)
print(f"{checked - len(set(f.split(':')[0] for f in failures))} passed, {len(set(f.split(':')[0] for f in failures))} failed")
sys.exit(1 if failures or checked == 0 else 0)
