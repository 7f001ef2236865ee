#!/usr/bin/env python3
"""Reads the outputs of the everyday-shapes runs (shapes_tests.cpp) with
ffprobe, ffmpeg and lsdvd, checks what each profile must make of each file,
and prints the table of results.

usage: check_shape_outputs.py SHAPES_LIST RUN_LIST...
SHAPES_LIST: make_shape_clips.py's list, "<file>|<seconds>|<what it is>".
Each line of a RUN_LIST: <run>|<file>|<row status>|<Windows path of the output>|<seconds>,
and for a DVD run one line <run>|DVD|folder|<Windows path of the DVD folder>|0.

What is checked:
- every row completes, but a silent video with the MP3 profile, which fails,
  sound alone with the console and the DVD profiles, which the run leaves out
  ("Sound profiles only");
- the console profile gives MPEG-4 320x240 with AAC sound (silence for a silent
  video); the MP3 profile MP3 alone; the MP4 profile H.264 1280x720;
- the DVD holds one title per converted row, each with sound, of its length;
- the square drawn on the 4:3, 16:9 and non-square-pixel pictures shows square
  (displayed width over height 1.00 within 2 %) in every output;
- the portrait phone clip shows upright (yellow above cyan) in its shape;
- the interlaced recording's fields are made into whole pictures (no double
  image of a moving bar);
- the sound of more than two channels is mixed down as ffmpeg mixes it into
  16-bit PCM (ffmpeg -ac 2, the standard coefficients scaled so that no sample
  can pass full scale): each of the source's tones within 1 dB of that level
  in the left channel, and no decoded sample at full scale, in every output
  with sound (the DVD's titles too);
- a download cut short and a movie whose tracks start late end their picture
  and their sound where their decoded frames end (the list's length for them),
  within 0.15 s, not at the length they state;
- recordings joined with their clocks jumping, a header that claims 2^31
  frames, a live recording that states no length and a picture whose sound
  ends early end their picture and their sound at the list's length (their
  whole content), within 0.15 s.
And of the case table's rows (make_case_clips.py):
- the pictures of non-square pixels show in their source's shape (16:9, and
  4:3 for the phone's H.263 whose stream says 12:11 and its file 1:1) within
  2 %, with their square square; with the "Original" size profiles (MP4 H.264
  and WMV2 at the source's size) the picture fills the frame, no bars;
- the HDR clips' outputs with the "Original" MP4 profile are tagged BT.709 and
  lie within tone_mapping.BOUND of ffmpeg's own tone mapping of the source;
- the files whose streams change or jump midway (a sound layout, a picture
  shape, interlacing, pieces joined, a fragmented MP4) are checked as the
  encoder tests' stream_changes.py says, the DVD's titles too.
"""
import ast
import json
import math
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
from output_lists import read_list, unix_path  # noqa: E402
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "external", "encoderproxy",
                             "tests"))
import stream_changes  # noqa: E402
import tone_mapping  # noqa: E402

LENGTH_TOLERANCE = 0.5
DVD_LENGTH_TOLERANCE = 0.75
SQUARE_TOLERANCE = 0.02
LEVEL_TOLERANCE_DB = 1.0
# The case table's pictures of non-square pixels: their square's colour and
# the shape the whole picture shows in.
SHOWN_SHAPES = {"hdv_1440x1080.mp4": ("red", 16 / 9), "dvd_16x9.vob": ("lime", 16 / 9),
                "phone_h263.3gp": ("blue", 4 / 3)}
SQUARE_COLOURS = {"square_4x3.mp4": "red", "square_16x9.mp4": "lime", "square_anamorphic.mpg": "blue",
                  **{name: colour for name, (colour, _) in SHOWN_SHAPES.items()}}
HDR_SOURCES = ("hdr_pq.mp4", "hdr_hlg.mp4")
# The "Original" size profiles' runs: their video and sound codecs.
ORIGINAL_RUNS = {"shapes_mp4_original": ("h264", "aac"), "shapes_wmv_original": ("wmv2", "wmav2")}
# The tones of the sources of more than two channels that reach the left
# channel of a stereo mix: the 5.1 shape's front left, centre and back left
# (make_shape_clips.py), the one tone of every channel of the case table's
# surround clips (make_case_clips.py).
DOWNMIX_TONES = {"surround51.mkv": (300, 500, 700), "surround51_quiet.mkv": (1000,),
                 "surround51_loud.mkv": (1000,), "surround71_quiet.mkv": (1000,), "surround71_loud.mkv": (1000,)}
# The sources that state a length their frames do not fill (make_case_clips.py).
ENDS_WITH_FRAMES = {"cut_download.mp4", "late_start.mov"}
# The sources whose clock jumps, whose header claims far more or nothing, or
# whose sound ends long before the picture: picture and sound each last the
# list's length (make_case_clips.py).
ENDS_AT_LENGTH = {"joined_restart.ts", "joined_hour.ts", "joined_restart.mpg", "huge_header.avi",
                  "live_recording.webm", "sound_ends_early.mp4"}
FRAMES_END_TOLERANCE = 0.15


def run(args, binary=False):
    result = subprocess.run(args, capture_output=True, timeout=300)
    if result.returncode != 0:
        raise RuntimeError(f"{args[0]} failed: {result.stderr.decode(errors='replace').strip()[-300:]}")
    return result.stdout if binary else result.stdout.decode(errors="replace")


def probe(path):
    text = run(["ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", path])
    return json.loads(text)


def ratio(text, default=0.0):
    if not text or ":" not in text and "/" not in text:
        return default
    num, den = text.replace("/", ":").split(":")
    return float(num) / float(den) if float(den) else default


# Each colour as the bytes' levels it needs, one letter per byte of a pixel:
# "2" above 150, "0" below 100. Pictures are read through a table that turns
# every byte into its level, and a colour's pixels are found by a regular
# expression on whole pixels, so that a picture is scanned at C speed.
LEVELS = bytes(ord("2") if v > 150 else ord("0") if v < 100 else ord("1") for v in range(256))
SHADES = bytes(ord("g") if 36 <= v <= 60 else ord("k") if v < 30 else ord("x") for v in range(256))
PATTERNS = {"red": "200", "lime": "020", "blue": "002", "yellow": "220", "cyan": "022"}
SHADE_PATTERNS = {"grey": "ggg", "black": "kkk"}


def aligned(pattern):
    return re.compile("(?:...)*?(" + pattern + ")")


ALIGNED = {c: aligned(p) for c, p in {**PATTERNS, **SHADE_PATTERNS}.items()}
REVERSED = {c: aligned(p[::-1]) for c, p in {**PATTERNS, **SHADE_PATTERNS}.items()}


def frames(path, width, height, every=1, seek=None, count=None, pick=None):
    """Decoded pictures of the file's first video stream as rows of RGB bytes:
    every `every`th, or the one numbered `pick` in decoding order."""
    args = ["ffmpeg", "-v", "error"]
    if seek is not None:
        args += ["-ss", str(seek)]
    choose = f"eq(n\\,{pick})" if pick is not None else f"not(mod(n\\,{every}))"
    args += ["-i", path, "-map", "0:v:0", "-vf", f"select={choose}", "-fps_mode", "passthrough"]
    if count is not None:
        args += ["-frames:v", str(count)]
    args += ["-f", "rawvideo", "-pix_fmt", "rgb24", "-"]
    data = run(args, binary=True)
    size = width * height * 3
    for at in range(0, len(data) - size + 1, size):
        yield data[at:at + size]


def boxes(picture, width, height):
    """Per colour: the pixel count and bounding box (left, top, right, bottom)."""
    found = {}
    stride = width * 3
    levels = picture.translate(LEVELS).decode()
    shades = picture.translate(SHADES).decode()
    for colour, first in ALIGNED.items():
        text = shades if colour in SHADE_PATTERNS else levels
        pattern = (SHADE_PATTERNS if colour in SHADE_PATTERNS else PATTERNS)[colour]
        last = REVERSED[colour]
        for y in range(height):
            row = text[y * stride:(y + 1) * stride]
            if pattern not in row:
                continue
            m = first.match(row)
            if not m:
                continue
            left = m.start(1) // 3
            right = width - 1 - last.match(row[::-1]).start(1) // 3
            count = sum(1 for i in range(left * 3, (right + 1) * 3, 3) if row[i:i + 3] == pattern)
            n, l, t, r, b = found.get(colour, (0, left, y, right, y))
            found[colour] = (n + count, min(l, left), min(t, y), max(r, right), max(b, y))
    return found


def shown_ratio(box, width, height, dar):
    """Displayed width over height of a box in a picture shown at `dar`."""
    _, l, t, r, b = box
    return ((r - l + 1) / width) / ((b - t + 1) / height) * dar


def video_geometry(info):
    v = [s for s in info["streams"] if s["codec_type"] == "video"][0]
    width, height = v["width"], v["height"]
    dar = ratio(v.get("display_aspect_ratio"))
    if dar <= 0:
        dar = width * ratio(v.get("sample_aspect_ratio"), 1.0) / height
    return width, height, dar


def check_square(path, info, colour):
    width, height, dar = video_geometry(info)
    for picture in frames(path, width, height, seek=1.5, count=1):
        found = boxes(picture, width, height)
        if colour not in found:
            return f"no {colour} square in the picture"
        shown = shown_ratio(found[colour], width, height, dar)
        if abs(shown - 1.0) > SQUARE_TOLERANCE:
            return f"the square shows {shown:.3f} wide for 1 high"
        return None
    return "no picture decoded"


def check_shown_shape(path, info, name, fills):
    """The picture (its grey) shows in its source's shape; with `fills` it
    also fills the frame. The problem, or None, and what was measured."""
    shape = SHOWN_SHAPES[name][1]
    width, height, dar = video_geometry(info)
    for picture in frames(path, width, height, seek=1.5, count=1):
        found = boxes(picture, width, height)
        if "grey" not in found:
            return "no picture found", ""
        shown = shown_ratio(found["grey"], width, height, dar)
        _, left, top, right, bottom = found["grey"]
        cover = ((right - left + 1) / width, (bottom - top + 1) / height)
        measured = f"picture shows {shown:.3f} over {cover[0]:.0%}x{cover[1]:.0%} of a frame showing {dar:.3f}"
        if abs(shown / shape - 1.0) > SQUARE_TOLERANCE:
            return f"the picture shows {shown:.3f} wide for 1 high, not {shape:.3f}", measured
        if fills and min(cover) < 0.98:
            return f"bars: the picture covers {cover[0]:.0%}x{cover[1]:.0%} of the frame", measured
        return None, measured
    return "no picture decoded", ""


def check_tone_mapping(path, info, source):
    """An HDR source's output: SDR tagged BT.709, near ffmpeg's tone mapping."""
    v = [s for s in info["streams"] if s["codec_type"] == "video"][0]
    tags = "/".join(v.get(k, "unknown") for k in ("color_primaries", "color_transfer", "color_space"))
    distance = tone_mapping.distance(path, source, v["width"], v["height"])
    if distance is None:
        return "no picture to compare with ffmpeg's tone mapping", f"tagged {tags}"
    measured = f"{distance:.2f} from ffmpeg's tone mapping (bound {tone_mapping.BOUND}), tagged {tags}"
    if tags != "bt709/bt709/bt709":
        return f"tagged {tags}, not bt709/bt709/bt709", measured
    if distance > tone_mapping.BOUND:
        return f"{distance:.2f} from ffmpeg's tone mapping, more than {tone_mapping.BOUND}", measured
    return None, measured


def check_portrait(path, info):
    width, height, dar = video_geometry(info)
    for picture in frames(path, width, height, seek=1.5, count=1):
        found = boxes(picture, width, height)
        if "yellow" not in found or "cyan" not in found:
            return f"no yellow and cyan halves ({sorted(found)})"
        yellow, cyan = found["yellow"], found["cyan"]
        if not yellow[4] < cyan[2]:
            return "not upright: yellow is not above cyan"
        whole = (0, min(yellow[1], cyan[1]), yellow[2], max(yellow[3], cyan[3]), cyan[4])
        shown = shown_ratio(whole, width, height, dar)
        if abs(shown - 360 / 640) > 0.03:
            return f"the portrait picture shows {shown:.3f} wide for 1 high, not 0.5625"
        return None
    return "no picture decoded"


def bar_runs(picture, width, height):
    """The middle row's runs of light pixels, as (length, brightest)."""
    row = picture[(height // 2) * width * 3:(height // 2 + 1) * width * 3:3]
    runs, length, brightest = [], 0, 0
    for value in list(row) + [0]:
        if value > 60:
            length, brightest = length + 1, max(brightest, value)
        elif length:
            runs.append((length, brightest))
            length, brightest = 0, 0
    return runs


def check_fields(path, info, seek=None, first_frame=None):
    """The broadcast clip's bar jumps between its two fields: unless the
    fields were made into whole pictures before scaling, it shows twice at
    half brightness."""
    width, height, _ = video_geometry(info)
    for at in (1.0, 1.5, 2.0):
        if first_frame is None:
            pictures = frames(path, width, height, seek=at, count=1)
        else:
            pictures = frames(path, width, height, pick=first_frame + round(at * 30000 / 1001), count=1)
        for picture in pictures:
            runs = bar_runs(picture, width, height)
            if len(runs) != 1 or runs[0][1] < 180:
                return f"the moving bar shows as {runs} at {at} s: its two fields were scaled as one picture"
    return None


def check_downmix(path, source):
    """The output's left channel against ffmpeg's own downmix of the source
    (into 16-bit PCM, which is scaled so that no sample can pass full scale):
    each tone of the source within 1 dB of its level there, one second from
    1 s in, and no decoded sample at full scale. (problems, description)."""
    reference, rate = stream_changes.decoded_sound(source, 1.0, 1.0, downmix=True)
    sound, out_rate = stream_changes.decoded_sound(path)
    left = sound[0][out_rate: 2 * out_rate]
    worst = 0.0
    for freq in DOWNMIX_TONES[os.path.basename(source)]:
        want = stream_changes.tone_level(reference[0], rate, freq)
        db = 20 * math.log10(max(stream_changes.tone_level(left, out_rate, freq), 1e-9) / max(want, 1e-9))
        worst = db if abs(db) > abs(worst) else worst
    peak = max((abs(v) for channel in sound for v in channel), default=0.0)
    clipped = sum(1 for channel in sound for v in channel if v >= 32767 / 32768 or v <= -1.0)
    problems = []
    if abs(worst) > LEVEL_TOLERANCE_DB:
        problems.append(f"the mixed-down sound is {worst:+.1f} dB from ffmpeg -ac 2's level")
    if clipped:
        problems.append(f"{clipped} decoded samples are at full scale")
    peak_db = 20 * math.log10(max(peak, 1e-9))
    return problems, f"downmix {worst:+.1f} dB from ffmpeg -ac 2, peak {peak_db:.1f} dBFS, {clipped} at full scale"


def check_frames_end(path, seconds):
    """The output's picture and sound each end at `seconds`, counted from its
    first decoded frame. (problems, description)."""
    text = run(["ffprobe", "-v", "quiet", "-show_entries",
                "frame=media_type,best_effort_timestamp_time,pkt_duration_time", "-of", "json", path])
    first, ends = None, {}
    for f in json.loads(text)["frames"]:
        if "best_effort_timestamp_time" not in f:
            continue
        at = float(f["best_effort_timestamp_time"])
        first = at if first is None else min(first, at)
        ends[f["media_type"]] = max(ends.get(f["media_type"], at), at + float(f.get("pkt_duration_time", 0)))
    names = {"video": "picture", "audio": "sound"}
    described = ", ".join(f"{names.get(k, k)} ends at {e - first:.2f} s" for k, e in sorted(ends.items()))
    wrong = [k for k, e in ends.items() if abs(e - first - seconds) > FRAMES_END_TOLERANCE]
    return ([f"{described}, not at {seconds:.2f} s"] if wrong or not ends else []), described


def check_file(run_name, name, path, seconds, info):
    """Problems of one converted file, and a short description of it."""
    problems = []
    streams = info["streams"]
    video = [s for s in streams if s["codec_type"] == "video"]
    audio = [s for s in streams if s["codec_type"] == "audio"]
    duration = float(info["format"].get("duration", "nan"))
    if not abs(duration - seconds) <= max(LENGTH_TOLERANCE, seconds * 0.05):
        problems.append(f"lasts {duration:.2f} s, not {seconds:.2f} s")
    if run_name == "shapes_console":
        want_video, want_audio, size = "mpeg4", "aac", (320, 240)
    elif run_name == "shapes_mp4":
        want_video, want_audio, size = "h264", "aac", (1280, 720)
    elif run_name in ORIGINAL_RUNS:
        (want_video, want_audio), size = ORIGINAL_RUNS[run_name], None
    else:
        want_video, want_audio, size = None, "mp3", None
    if want_video:
        if len(video) != 1 or video[0]["codec_name"] != want_video:
            problems.append(f"video {[s['codec_name'] for s in video]}, not {want_video}")
        elif size and (video[0]["width"], video[0]["height"]) != size:
            problems.append(f"{video[0]['width']}x{video[0]['height']}, not {size[0]}x{size[1]}")
    elif video:
        problems.append("has a picture")
    if len(audio) != 1 or audio[0]["codec_name"] != want_audio:
        problems.append(f"sound {[s['codec_name'] for s in audio]}, not {want_audio}")
    described = ", ".join(
        [f"{s['codec_name']} {s['width']}x{s['height']} DAR {s.get('display_aspect_ratio', '?')}" for s in video]
        + [f"{s['codec_name']} {s['sample_rate']} Hz {s['channels']} ch" for s in audio]) + f", {duration:.2f} s"
    return problems, described


def read_dvd(path):
    result = subprocess.run(["lsdvd", "-a", "-v", "-Oy", path], capture_output=True, text=True, timeout=120)
    start = result.stdout.find("{")
    if result.returncode != 0 or start < 0:
        raise RuntimeError(f"lsdvd cannot read it: {result.stderr.strip()[-300:]}")
    return ast.literal_eval(result.stdout[start:])


def title_parts(vob):
    """The byte ranges of a title set's VOB that hold each title, in order:
    every title's time stamps start afresh, so its first navigation pack's
    time is not after the last one's (a packet that ffprobe lists twice keeps
    its place). Cut at the navigation pack, which leads its unit of picture
    and sound, a title keeps its first pictures and sound whole."""
    text = run(["ffprobe", "-v", "quiet", "-select_streams", "d:0", "-show_entries", "packet=pts_time,pos",
                "-of", "csv=p=0", vob])
    starts, last = [0], None
    for line in text.splitlines():
        try:
            at, pos = float(line.split(",")[0]), int(line.split(",")[1])
        except (ValueError, IndexError):
            continue
        if last is not None and (at < last[0] or (at == last[0] and pos != last[1])):
            starts.append(pos // 2048 * 2048)
        last = (at, pos)
    return list(zip(starts, starts[1:] + [os.path.getsize(vob)]))


def check_dvd(folder, rows, clips):
    """Problems of the DVD folder; the description of each title by file.
    `clips`: the folder of the sources."""
    problems, described = [], {}
    local = unix_path(folder)
    try:
        dvd = read_dvd(local)
    except (RuntimeError, ValueError, SyntaxError, subprocess.TimeoutExpired) as e:
        return [f"DVD: {e}"], described
    tracks = dvd.get("track", [])
    completed = [r for r in rows if r["status"] == "Completed"]
    if len(tracks) != len(completed):
        return [f"DVD: {len(tracks)} titles for {len(completed)} converted rows"], described
    for track, row in zip(tracks, completed):
        length, audio = track.get("length", 0.0), track.get("audio", [])
        text = f"title {track['ix']}: {length:.2f} s, {track.get('aspect', '?')}, " + \
               ", ".join(f"{a.get('format', '?')} {a.get('channels', '?')} ch" for a in audio)
        described[row["file"]] = text
        if abs(length - row["seconds"]) > max(DVD_LENGTH_TOLERANCE, row["seconds"] * 0.05):
            problems.append(f"DVD {row['file']}: {text}, not {row['seconds']} s")
        if not audio:
            problems.append(f"DVD {row['file']}: the title has no sound")
    # The squares and the portrait clip, in the titles' pictures.
    vob = os.path.join(local, "VIDEO_TS", "VTS_01_1.VOB")
    info = probe(vob)
    width, height, dar = video_geometry(info)
    starts, at = {}, 0.0
    parts = title_parts(vob)
    for index, (track, row) in enumerate(zip(tracks, completed)):
        starts[row["file"]] = round(at * 30000 / 1001)
        at += track.get("length", 0.0)
        if row["file"] not in DOWNMIX_TONES and row["file"] not in stream_changes.CLIPS:
            continue
        if len(parts) != len(completed):
            problems.append(f"DVD: the sound falls into {len(parts)} titles, not {len(completed)}")
            continue
        with tempfile.TemporaryDirectory() as scratch:
            title = os.path.join(scratch, "title.vob")
            with open(vob, "rb") as whole, open(title, "wb") as one:
                whole.seek(parts[index][0])
                one.write(whole.read(parts[index][1] - parts[index][0]))
            check = check_downmix if row["file"] in DOWNMIX_TONES else stream_changes.check
            issues, text = check(title, os.path.join(clips, row["file"]))
        problems += [f"DVD {row['file']}: {issue}" for issue in issues]
        described[row["file"]] += "; " + text
    if "broadcast_1080i.ts" in starts:
        issue = check_fields(vob, info, first_frame=starts["broadcast_1080i.ts"])
        if issue:
            problems.append(f"DVD broadcast_1080i.ts: {issue}")
        else:
            described["broadcast_1080i.ts"] = described.get("broadcast_1080i.ts", "") + "; fields made whole"
    seen, pictures = {}, {}
    squares = {name: colour for name, colour in SQUARE_COLOURS.items() if name in starts}
    for picture in frames(vob, width, height, every=12):
        found = boxes(picture, width, height)
        pixels = width * height
        if found.get("grey", (0,))[0] > pixels * 0.4:
            for name, colour in squares.items():
                if colour in found and found[colour][0] > pixels * 0.02 and name not in seen:
                    seen[name] = shown_ratio(found[colour], width, height, dar)
                    pictures[name] = shown_ratio(found["grey"], width, height, dar)
        if "yellow" in found and "cyan" in found and "portrait" not in seen and \
                found["yellow"][0] + found["cyan"][0] + found.get("black", (0,))[0] > pixels * 0.9:
            yellow, cyan = found["yellow"], found["cyan"]
            whole = (0, min(yellow[1], cyan[1]), yellow[2], max(yellow[3], cyan[3]), cyan[4])
            seen["portrait"] = (yellow[4] < cyan[2], shown_ratio(whole, width, height, dar))
    for name in SQUARE_COLOURS:
        if any(r["file"] == name for r in completed):
            if name not in seen:
                problems.append(f"DVD {name}: no square found in its title")
            elif abs(seen[name] - 1.0) > SQUARE_TOLERANCE:
                problems.append(f"DVD {name}: the square shows {seen[name]:.3f} wide for 1 high")
            else:
                described[name] = described.get(name, "") + f"; square {seen[name]:.3f}"
            if name in SHOWN_SHAPES and name in pictures:
                shape = SHOWN_SHAPES[name][1]
                described[name] = described.get(name, "") + f"; picture shows {pictures[name]:.3f}"
                if abs(pictures[name] / shape - 1.0) > SQUARE_TOLERANCE:
                    problems.append(f"DVD {name}: the picture shows {pictures[name]:.3f} wide for 1 high, "
                                    f"not {shape:.3f}")
    if any(r["file"] == "phone_portrait.mp4" for r in completed):
        if "portrait" not in seen:
            problems.append("DVD phone_portrait.mp4: its picture was not found")
        else:
            upright, shown = seen["portrait"]
            if not upright or abs(shown - 360 / 640) > 0.03:
                problems.append(f"DVD phone_portrait.mp4: upright {upright}, shows {shown:.3f} wide for 1 high")
            else:
                described["phone_portrait.mp4"] = described.get("phone_portrait.mp4", "") + "; upright"
    return problems, described


def main():
    shapes = {}
    for line in read_list(sys.argv[1]):
        name, seconds, what = line.split("|", 2)
        shapes[name] = (float(seconds), what)
    runs = {}
    problems = []
    for name in sys.argv[2:]:
        try:
            for line in read_list(name):
                run_name, file, status, path, seconds = line.split("|")
                runs.setdefault(run_name, []).append(
                    {"file": file, "status": status, "path": path, "seconds": float(seconds)})
        except OSError as e:
            problems.append(f"no list {name} ({e}): did its run pass?")

    # Videos without sound: a sound profile has nothing to make of them.
    clips = os.path.dirname(sys.argv[1])
    silent = {name for name in shapes
              if not any(s["codec_type"] == "audio" for s in probe(os.path.join(clips, name))["streams"])}
    # Sound alone: the console and a DVD have nothing to make of it, and leave it out.
    pictureless = {name for name in shapes
                   if not any(s["codec_type"] == "video" for s in probe(os.path.join(clips, name))["streams"])}

    table = {}
    for run_name, rows in sorted(runs.items()):
        dvd_rows = [r for r in rows if r["file"] != "DVD"]
        for row in dvd_rows:
            name = row["file"]
            cell = row["status"]
            must_fail = run_name == "shapes_mp3" and name in silent
            if run_name in ("shapes_console", "shapes_dvd") and name in pictureless:
                # The console and a DVD play pictures: the run leaves sound alone out, its row says why.
                if row["status"] != "Sound profiles only":
                    problems.append(f"{run_name} {name}: {row['status']}, not left out")
                table[(name, run_name)] = f"left out: {row['status']}"
                continue
            if must_fail:
                if row["status"] != "Failed":
                    problems.append(f"{run_name} {name}: {row['status']}, not Failed")
                table[(name, run_name)] = f"refused: {row['status']}"
                continue
            if row["status"] != "Completed":
                problems.append(f"{run_name} {name}: {row['status']}")
                table[(name, run_name)] = f"FAILED: {row['status']}"
                continue
            if run_name == "shapes_dvd":
                continue  # read from the DVD below
            path = unix_path(row["path"])
            try:
                info = probe(path)
                found, described = check_file(run_name, name, path, row["seconds"], info)
                if name in SQUARE_COLOURS and run_name != "shapes_mp3":
                    issue = check_square(path, info, SQUARE_COLOURS[name])
                    found += [issue] if issue else []
                    described += "" if issue else "; square ok"
                if name in SHOWN_SHAPES and run_name != "shapes_mp3":
                    issue, measured = check_shown_shape(path, info, name, run_name in ORIGINAL_RUNS)
                    found += [issue] if issue else []
                    described += "; " + measured
                if name in HDR_SOURCES and run_name == "shapes_mp4_original":
                    issue, measured = check_tone_mapping(path, info, os.path.join(clips, name))
                    found += [issue] if issue else []
                    described += "; " + measured
                if name == "phone_portrait.mp4" and run_name != "shapes_mp3":
                    issue = check_portrait(path, info)
                    found += [issue] if issue else []
                    described += "" if issue else "; upright"
                if name == "broadcast_1080i.ts" and run_name != "shapes_mp3":
                    issue = check_fields(path, info)
                    found += [issue] if issue else []
                    described += "" if issue else "; fields made whole"
                if name in DOWNMIX_TONES:
                    issues, text = check_downmix(path, os.path.join(clips, name))
                    found += issues
                    described += "; " + text
                if name in stream_changes.CLIPS:
                    issues, text = stream_changes.check(path, os.path.join(clips, name))
                    found += issues
                    described += "; " + text
                if name in ENDS_WITH_FRAMES or name in ENDS_AT_LENGTH:
                    issues, text = check_frames_end(path, row["seconds"])
                    found += issues
                    described += "; " + text
            except (RuntimeError, IndexError, KeyError, subprocess.TimeoutExpired) as e:
                found, described = [str(e)], "unreadable"
            problems += [f"{run_name} {name}: {p}" for p in found]
            table[(name, run_name)] = ("ok: " if not found else "FAILED: ") + described
        if run_name == "shapes_dvd":
            folder = [r for r in rows if r["file"] == "DVD"]
            if not folder:
                problems.append("the DVD run names no DVD folder")
                continue
            found, described = check_dvd(folder[0]["path"], dvd_rows, clips)
            problems += found
            for row in dvd_rows:
                if row["status"] == "Completed":
                    bad = [p for p in found if row["file"] in p]
                    table[(row["file"], run_name)] = ("ok: " if not bad else "FAILED: ") + \
                        described.get(row["file"], "")

    columns = [r for r in ("shapes_console", "shapes_dvd", "shapes_mp3", "shapes_mp4", *ORIGINAL_RUNS) if r in runs]
    print("| file | what it is | " + " | ".join(columns) + " |")
    print("|---|---|" + "---|" * len(columns))
    for name, (seconds, what) in shapes.items():
        cells = [table.get((name, c), "-") for c in columns]
        print(f"| {name} | {what} | " + " | ".join(cells) + " |")
    for p in problems:
        print("FAIL", p)
    print(f"{len(table)} results read, {len(problems)} problems")
    return 1 if problems or not table else 0


if __name__ == "__main__":
    sys.exit(main())
