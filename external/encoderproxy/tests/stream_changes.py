"""Files whose streams change or jump midway, as tuners, screen recorders and
downloads leave them, and the checks of what the encoder makes of them. The
encoder tests (make_clips.py, check_outputs.py) and the end-to-end case table
(make_case_clips.py, check_shape_outputs.py) both use them.

- sound_stereo_to_51.ts, sound_51_to_stereo.ts: AC-3 that changes layout on
  its one track at 2 s; each part must be mixed by its own layout: its tone
  within 1 dB of ffmpeg's own downmix of it (ffmpeg -ac 2), and no decoded
  sample at full scale.
- joined_pieces.ts: five pieces encoded one by one and joined, a flash and a
  beep together at each join and halfway; every beep must be there, whole,
  and within 0.03 s of its flash and of its place after every join.
- screen_recording.mp4, screen_recording_cut.mp4: a screen recorder's
  fragmented MP4, whole and cut off mid-fragment, a flash and a beep a second;
  each beep within 0.02 s of its flash.
- picture_4x3_to_16x9.ts: 4:3, then 16:9 in the same frame size; each part's
  picture must show in its own shape (and its square square) within 2 %.
- picture_progressive_to_interlaced.ts: progressive, then interlaced: the
  moving bar must show once, at full brightness, in both parts.
"""
import json
import math
import os
import re
import subprocess
import tempfile
from array import array

FRAME = 1001 / 30000  # the flashes' frame, at 29.97 fps
PIECE_FRAMES = 45
BEEP_SECONDS = 0.06
LEVEL_TOLERANCE_DB = 1.0
SHAPE_TOLERANCE = 0.02
# The sound's tone in each part: (part start in seconds, frequency).
LAYOUT_PARTS = {"sound_stereo_to_51.ts": ((0, 440), (2, 1000)), "sound_51_to_stereo.ts": ((0, 1000), (2, 440))}
# How far each beep may be from its flash and from its place.
SYNC_TOLERANCE = {"joined_pieces.ts": 0.03, "screen_recording.mp4": 0.02, "screen_recording_cut.mp4": 0.02}
# The picture in each part: (a time in it, the shape it shows in).
SHAPE_PARTS = {"picture_4x3_to_16x9.ts": ((1.0, 4 / 3), (3.0, 16 / 9))}
FIELD_TIMES = {"picture_progressive_to_interlaced.ts": (0.5, 1.0, 1.5, 2.5, 3.0, 3.5)}
# FFmpeg's WMA decoder gives nothing of a sound's first frame.
WMA = ("wmav1", "wmav2")
WMA_LEAD = 0.1
CLIPS = (*LAYOUT_PARTS, *SYNC_TOLERANCE, *SHAPE_PARTS, *FIELD_TIMES)


def run(args, binary=False, errors=False):
    result = subprocess.run(args, capture_output=True, timeout=300)
    if result.returncode != 0:
        raise RuntimeError(f"{args[0]} failed: {result.stderr.decode(errors='replace').strip()[-300:]}")
    if errors:
        return result.stderr.decode(errors="replace")
    return result.stdout if binary else result.stdout.decode(errors="replace")


def lavfi(graph):
    return ["-f", "lavfi", "-i", graph]


def tone(seconds, freq):
    return lavfi(f"sine=frequency={freq}:sample_rate=48000:duration={seconds}")


H264 = ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"]
MPEG2_TV = ["-c:v", "mpeg2video", "-b:v", "4M"]


# Making them.

def joined(out, name, pieces):
    """A transport stream of pieces that ffmpeg encodes one by one, as a
    tuner, a splicer or a download joins them: each piece's time stamps go on
    where the one before ends (its sound, with its encoder's own lead-in,
    begins a little before its picture). `pieces`: (seconds, ffmpeg input and
    codec arguments) each. Its length."""
    at, files = 0.0, []
    for n, (seconds, args) in enumerate(pieces):
        piece = os.path.join(out, f"{name}.{n}")
        # Every offset is past zero: ffmpeg places a piece at zero differently.
        run(["ffmpeg", "-v", "error", "-y", *args, "-output_ts_offset", f"{10 + at:.6f}", "-f", "mpegts", piece])
        files.append(piece)
        at += seconds
    with open(os.path.join(out, name), "wb") as whole:
        for piece in files:
            with open(piece, "rb") as f:
                whole.write(f.read())
            os.remove(piece)
    return at


def layout_piece(layout, count, freq):
    """2 s of TV picture with AC-3 of `layout`, a tone at -6 dBFS in every
    channel (a mix of the wrong layout makes it too loud, or too quiet)."""
    pan = f"volume=12dB,pan={layout}|" + "|".join(f"c{i}=c0" for i in range(count))
    return (2, [*lavfi("testsrc2=size=720x576:rate=25:duration=2"), *tone(2, freq), "-af", pan, *MPEG2_TV,
                "-aspect", "4:3", "-c:a", "ac3", "-b:a", "448k", "-shortest"])


def flash_and_beep(seconds, frames):
    """A dark picture at 29.97 fps that flashes white for two frames, and a
    stereo sound silent but for a 60 ms 1 kHz beep at -6 dBFS, at each of
    `frames`."""
    flashes = "+".join(f"between(n\\,{f}\\,{f + 1})" for f in frames)
    beeps = "+".join(f"between(t\\,{f * FRAME:.6f}\\,{f * FRAME + BEEP_SECONDS:.6f})" for f in frames)
    return [*lavfi(f"color=c=0x202020:size=320x240:rate=30000/1001:duration={seconds:.6f},"
                   f"drawbox=c=white:t=fill:enable='{flashes}'"),
            *lavfi(f"aevalsrc='0.5*sin(2*PI*1000*t)*({beeps})':s=48000:d={seconds:.6f}"),
            *H264, "-c:a", "aac", "-ac", "2"]


def square_picture(sar_num, sar_den, seconds):
    """720x576 grey with a white square that shows square at the pixel shape
    sar_num:sar_den (white, so that the case table's search for its own
    coloured squares passes it by)."""
    side_h = 576 // 3
    side_w = round(side_h * sar_den / sar_num)
    return lavfi(f"color=c=0x303030:size=720x576:rate=25:duration={seconds},drawbox=x={(720 - side_w) // 2}:"
                 f"y={(576 - side_h) // 2}:w={side_w}:h={side_h}:color=white:t=fill,setsar={sar_num}/{sar_den}")


def moving_bar(rate, interlace):
    """2 s of a white bar that moves across black at `rate` pictures a
    second, each picture a frame, or with `interlace` each a field."""
    weave = ",tinterlace=mode=interleave_top,setfield=tff" if interlace else ""
    return [*lavfi(f"color=c=black:size=720x576:rate={rate}:duration=2"),
            *lavfi(f"color=c=white:size=16x576:rate={rate}"), *tone(2, 440),
            "-filter_complex", f"[0:v][1:v]overlay=x='mod(t*3750\\,700)':y=0:shortest=1{weave}",
            *MPEG2_TV, *(["-flags", "+ilme+ildct", "-top", "1"] if interlace else []), "-aspect", "4:3",
            "-c:a", "mp2", "-shortest"]


def frame_spans(path):
    """Where the file's first decoded frame starts (on its clock), and where
    its decoded pictures and sound end, each counted from there:
    (first, {"video": seconds, "audio": seconds})."""
    text = run(["ffprobe", "-v", "quiet", "-show_entries", "frame=media_type,best_effort_timestamp_time,"
                "pkt_duration_time", "-of", "json", path])
    spans = [(f["media_type"], float(f["best_effort_timestamp_time"]), float(f.get("pkt_duration_time", 0)))
             for f in json.loads(text)["frames"] if "best_effort_timestamp_time" in f]
    first = min(at for _, at, _ in spans)
    ends = {}
    for kind, at, length in spans:
        ends[kind] = max(ends.get(kind, 0.0), at + length - first)
    return first, ends


def make(out):
    """Makes the files in `out`; (name, seconds, what it is) of each."""
    made = []
    for name, layouts in (("sound_stereo_to_51.ts", (("stereo", 2), ("5.1", 6))),
                          ("sound_51_to_stereo.ts", (("5.1", 6), ("stereo", 2)))):
        parts = zip(layouts, LAYOUT_PARTS[name])
        seconds = joined(out, name, [layout_piece(layout, count, freq) for (layout, count), (_, freq) in parts])
        made.append((name, seconds, f"MPEG-2 TS whose AC-3 changes from {layouts[0][0]} to {layouts[1][0]} at 2 s"))

    piece = (PIECE_FRAMES * FRAME, flash_and_beep(PIECE_FRAMES * FRAME, (0, 22)))
    seconds = joined(out, "joined_pieces.ts", [piece] * 5)
    made.append(("joined_pieces.ts", seconds,
                 "H.264 and AAC TS of five pieces encoded one by one, a flash and a beep at each join"))

    # A fragment a second, as a recorder writes them while it records; the
    # cut one ends mid-fragment, as a recorder that crashed leaves it.
    recording = os.path.join(out, "screen_recording.mp4")
    run(["ffmpeg", "-v", "error", "-y", *flash_and_beep(120 * FRAME, (15, 45, 75, 105)), "-g", "30",
         "-movflags", "frag_keyframe+empty_moov+default_base_moof", recording])
    made.append(("screen_recording.mp4", 4, "fragmented MP4 (H.264, AAC) of a screen recorder, a flash and a beep "
                 "a second"))
    with open(recording, "rb") as f:
        data = f.read()
    cut = os.path.join(out, "screen_recording_cut.mp4")
    with open(cut, "wb") as f:
        f.write(data[: len(data) * 7 // 10])
    made.append(("screen_recording_cut.mp4", round(max(frame_spans(cut)[1].values()), 2),
                 "the screen recorder's fragmented MP4 cut off mid-fragment"))

    seconds = joined(out, "picture_4x3_to_16x9.ts", [
        (2, [*square_picture(16, 15, 2), *tone(2, 440), *MPEG2_TV, "-aspect", "4:3", "-c:a", "mp2",
             "-shortest"]),
        (2, [*square_picture(64, 45, 2), *tone(2, 440), *MPEG2_TV, "-aspect", "16:9", "-c:a", "mp2",
             "-shortest"])])
    made.append(("picture_4x3_to_16x9.ts", seconds, "MPEG-2 720x576 TS that changes from 4:3 to 16:9 at 2 s"))
    seconds = joined(out, "picture_progressive_to_interlaced.ts", [(2, moving_bar(25, False)),
                                                                   (2, moving_bar(50, True))])
    made.append(("picture_progressive_to_interlaced.ts", seconds,
                 "MPEG-2 720x576 TS, progressive, then interlaced from 2 s"))
    return made


# Checking what the encoder made of them.

def streams(path):
    info = json.loads(run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path]))
    return {s["codec_type"]: s for s in reversed(info["streams"])}


def decoded_sound(path, start=0.0, length=None, downmix=False):
    """The first sound stream from `start` for `length` seconds (to its end
    when None) as 16-bit samples: (channels as lists of floats, rate).
    `downmix`: through ffmpeg's own mix into two channels."""
    audio = streams(path)["audio"]
    rate, channels = int(audio["sample_rate"]), 2 if downmix else int(audio["channels"])
    args = ["ffmpeg", "-v", "error", "-ss", str(start), "-i", path, "-map", "0:a:0"]
    args += ["-t", str(length)] if length is not None else []
    args += ["-ac", "2"] if downmix else []
    data = run(args + ["-f", "s16le", "-acodec", "pcm_s16le", "-"], binary=True)
    values = array("h")
    values.frombytes(data[: len(data) // 2 * 2])
    return [[v / 32768.0 for v in values[c::channels]] for c in range(channels)], rate


def tone_level(samples, rate, freq):
    """Amplitude of a sine of `freq` in the samples (Goertzel)."""
    k = 2 * math.cos(2 * math.pi * freq / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return 2 * math.sqrt(max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / max(len(samples), 1)


def check_layouts(path, source):
    """Each part's tone in the left channel against ffmpeg's own downmix of
    that part of the source, over a second in its middle; no sample at full
    scale anywhere."""
    problems, levels = [], []
    # Decoded whole and counted in samples: some outputs cannot seek.
    sound, out_rate = decoded_sound(path)
    for start, freq in LAYOUT_PARTS[os.path.basename(source)]:
        reference, rate = decoded_sound(source, start + 0.5, 1.0, downmix=True)
        left = sound[0][int((start + 0.5) * out_rate): int((start + 1.5) * out_rate)]
        db = 20 * math.log10(max(tone_level(left, out_rate, freq), 1e-9) /
                             max(tone_level(reference[0], rate, freq), 1e-9))
        levels.append(f"{db:+.1f} dB")
        if abs(db) > LEVEL_TOLERANCE_DB:
            problems.append(f"the part from {start} s is {db:+.1f} dB from ffmpeg -ac 2's mix of it")
    clipped = sum(1 for channel in sound for v in channel if v >= 32767 / 32768 or v <= -1.0)
    if clipped:
        problems.append(f"{clipped} decoded samples are at full scale")
    return problems, f"parts {', '.join(levels)} from ffmpeg -ac 2, {clipped} at full scale"


def flashes(path):
    """Where the white flashes start, in seconds on the file's clock."""
    text = run(["ffmpeg", "-v", "info", "-copyts", "-i", path, "-map", "0:v:0", "-vf", "showinfo",
                "-fps_mode", "passthrough", "-f", "null", "-"], errors=True)
    starts, lit = [], False
    for m in re.finditer(r"pts_time:\s*([-\d.]+).*?mean:\[(\d+)", text):
        bright = int(m.group(2)) > 128
        if bright and not lit:
            starts.append(float(m.group(1)))
        lit = bright
    return starts


def beeps(path):
    """The beeps, as (start, length) in seconds on the file's clock: runs of
    1 ms steps whose loudest sample passes half the beep's level, closer
    than 20 ms together taken as one."""
    first = run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-read_intervals", "%+#1", "-show_entries",
                 "frame=best_effort_timestamp_time", "-of", "csv=p=0", path]).split()
    origin = float(first[0].strip(",")) if first else 0.0
    sound, rate = decoded_sound(path)
    left, step = sound[0], rate // 1000
    found = []
    for at in range(0, len(left), step):
        if max((abs(v) for v in left[at:at + step]), default=0.0) > 0.25:
            t = origin + at / rate
            if found and t - (found[-1][0] + found[-1][1]) < 0.02:
                found[-1] = (found[-1][0], t + step / rate - found[-1][0])
            else:
                found.append((t, step / rate))
    return found


def codec_offset(path):
    """What check_sync reads as the sound's place from its picture in
    ffmpeg's own conversion, to the codecs of `path`, of a clip whose flashes
    and beeps are generated together."""
    info = streams(path)
    video, audio = info["video"], info["audio"]
    with tempfile.TemporaryDirectory() as scratch:
        reference = os.path.join(scratch, "reference" + os.path.splitext(path)[1])
        inputs = flash_and_beep(120 * FRAME, (15, 45, 75, 105))
        inputs = inputs[:inputs.index("-c:v")]
        run(["ffmpeg", "-v", "error", "-y", *inputs, "-c:v", video["codec_name"], "-b:v", "2M", "-c:a",
             audio["codec_name"], "-ar", audio["sample_rate"], "-ac", "2", reference])
        seen, heard = flashes(reference), beeps(reference)
        return sum(b[0] - min(seen, key=lambda f: abs(b[0] - f)) for b in heard) / max(len(heard), 1)


def check_sync(path, source):
    """Every beep of the source is there, whole, within the tolerance of its
    place (counted from the first beep) and of its flash."""
    tolerance = SYNC_TOLERANCE[os.path.basename(source)]
    first, ends = frame_spans(source)
    wanted = flashes(source)
    # Of a source cut off, the beeps that it holds whole.
    wanted = [t - first for t in wanted if t - first < min(ends.values()) - BEEP_SECONDS - 0.1]
    found = beeps(path)
    lead = WMA_LEAD if streams(path)["audio"]["codec_name"] in WMA else 0.0
    if lead:
        # FFmpeg's WMA decoder gives nothing of the sound's first frame: a
        # beep there cannot be read whole.
        wanted = [w for w in wanted if w >= lead]
        found = [b for b in found if b[0] - found[0][0] >= lead] if found and found[0][0] < lead else found
    wanted = [w - wanted[0] for w in wanted]
    if not found:
        return ["no beep in the sound"], ""
    # Each beep wanted, and the one found nearest its place.
    kept = [min(found, key=lambda b: abs(b[0] - found[0][0] - w)) for w in wanted]
    places = [b[0] - found[0][0] - w for b, w in zip(kept, wanted)]
    missing = [round(w, 2) for w, b, d in zip(wanted, kept, places) if abs(d) > 0.1 or b[1] < BEEP_SECONDS * 0.75]
    worst_place = max((d for d in places if abs(d) <= 0.1), key=abs, default=0.0)
    problems = []
    if missing:
        problems.append(f"the beeps at {missing} s are cut out, or cut short")
    if abs(worst_place) > tolerance:
        problems.append(f"a beep is {worst_place:+.3f} s from its place")
    described = f"{len(wanted) - len(missing)} of {len(wanted)} beeps whole, the farthest {worst_place:+.3f} s " \
                "from its place"
    if "video" in streams(path):
        seen = flashes(path)
        offsets = [b[0] - min(seen, key=lambda f: abs(b[0] - f)) for b in kept] if seen else [1.0]
        # Less what the check reads in ffmpeg's own conversion of a clip in
        # step to these codecs (WMA's sound reads a frame early, WMV's
        # pictures a frame late).
        worst = max(offsets, key=abs) - (codec_offset(path) if lead else 0.0)
        described += f", sound {worst:+.3f} s from the picture"
        if abs(worst) > tolerance:
            problems.append(f"the sound is {worst:+.3f} s from its picture")
    return problems, described


def picture_at(path, seconds):
    """The grey levels of the picture at `seconds`: (rows, width, height, shown aspect of the frame)."""
    video = streams(path)["video"]
    width, height = video["width"], video["height"]
    try:
        num, den = (int(v) for v in video.get("sample_aspect_ratio", "1:1").split(":"))
    except ValueError:
        num = den = 1
    num, den = (num, den) if num > 0 and den > 0 else (1, 1)
    data = run(["ffmpeg", "-v", "error", "-ss", str(seconds), "-i", path, "-map", "0:v:0", "-frames:v", "1",
                "-f", "rawvideo", "-pix_fmt", "gray", "-"], binary=True)
    rows = [data[y * width:(y + 1) * width] for y in range(height)]
    return rows, width, height, width * num / den / height


def box(rows, least):
    """The bounding box (left, top, right, bottom) of the pixels at `least` or more."""
    hits = [(y, bytes(v >= least for v in row)) for y, row in enumerate(rows)]
    lines = [(y, row.index(1), len(row) - 1 - row[::-1].index(1)) for y, row in hits if 1 in row]
    if not lines:
        return None
    return min(l for _, l, _ in lines), lines[0][0], max(r for _, _, r in lines), lines[-1][0]


def check_shapes(path, source):
    """In each part the picture (its grey) shows in its own shape, and its square square."""
    if "video" not in streams(path):
        return [], "sound alone"
    problems, shown = [], []
    for seconds, shape in SHAPE_PARTS[os.path.basename(source)]:
        rows, width, height, frame = picture_at(path, seconds)
        picture, square = box(rows, 30), box(rows, 200)
        if not picture or not square:
            problems.append(f"no picture or no square at {seconds} s")
            continue

        def aspect(b):
            return (b[2] - b[0] + 1) / width * frame / ((b[3] - b[1] + 1) / height)
        shown.append(f"{aspect(picture):.3f}")
        if abs(aspect(picture) / shape - 1) > SHAPE_TOLERANCE:
            problems.append(f"the picture at {seconds} s shows {aspect(picture):.3f} wide for 1 high, "
                            f"not {shape:.3f}")
        if abs(aspect(square) - 1) > SHAPE_TOLERANCE:
            problems.append(f"the square at {seconds} s shows {aspect(square):.3f} wide for 1 high")
    return problems, f"the parts' pictures show {', '.join(shown)}"


def check_fields(path, source):
    """The moving bar shows once, at full brightness, across the middle row
    at each time: an interlaced picture scaled whole shows it twice, at half."""
    if "video" not in streams(path):
        return [], "sound alone"
    for seconds in FIELD_TIMES[os.path.basename(source)]:
        rows, width, height, _ = picture_at(path, seconds)
        row, runs, length, brightest = rows[height // 2], [], 0, 0
        for value in list(row) + [0]:
            if value > 60:
                length, brightest = length + 1, max(brightest, value)
            elif length:
                runs.append((length, brightest))
                length, brightest = 0, 0
        if len(runs) != 1 or runs[0][1] < 180:
            return [f"the moving bar shows as {runs} at {seconds} s: its fields were scaled as one picture"], ""
    return [], "every picture whole"


CHECKS = {**{n: check_layouts for n in LAYOUT_PARTS}, **{n: check_sync for n in SYNC_TOLERANCE},
          **{n: check_shapes for n in SHAPE_PARTS}, **{n: check_fields for n in FIELD_TIMES}}


def check(path, source):
    """(problems, description) of the encoder's output `path` of the clip `source`."""
    return CHECKS[os.path.basename(source)](path, source)
