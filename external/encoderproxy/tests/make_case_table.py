#!/usr/bin/env python3
"""Makes the sources of the encoder's case table (CaseTableTests.cpp,
check_case_table.py) with ffmpeg, and lists them in cases.txt, one a line:

  name|seconds|kinds|group|outputs|lowered|marks|tone|what|mended

- seconds: the content it holds, as a player that bridges its gaps and jumps
  plays it (the later end of its picture and its sound, from the earlier start).
- kinds: "v" picture, "a" sound, "va" both.
- group: "shape" (a shape whose clock misleads), "ordinary" (a plain file of a
  container the program lists) or "mutated" (one byte changed, or damaged on
  purpose: it must be refused with a reason, or listed and converted within
  bounds).
- outputs: the profiles it is converted to (CaseTableTests.cpp knows them).
- lowered: 1 when it is also probed and converted with the size that is read
  whole lowered, so that a small file is measured as a large one is.
- marks: "seconds:kinds" each, where a white flash ("v") and a beep ("a") are,
  counted in content seconds from the content's start; none for a mutated file.
- tone: the frequency of a tone that runs through the whole sound (its beeps are
  louder stretches of it), which must come out without a click; 0 for none.
- mended: 1 when a shape's file is damaged on purpose and may be read through
  mends of its bytes; 0 when it is undamaged and no conversion of it may be
  (a mutated file may always be).

usage: make_case_table.py OUTDIR
"""
import json
import math
import os
import random
import struct
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True  # nothing written into the source tree
import crafted_sound  # noqa: E402
import fragmented_corpus  # noqa: E402
import mutate_sources  # noqa: E402
import odd_sources  # noqa: E402
from stream_changes import BEEP_SECONDS, FRAME, H264  # noqa: E402

out = sys.argv[1]
os.makedirs(os.path.join(out, "mutated"), exist_ok=True)

# The tone of the sources whose sound stamps wobble: not a whole number of
# cycles in any codec's frame, so a dropped or doubled frame turns its phase.
TONE = 437
MPEG2 = ["-c:v", "mpeg2video", "-b:v", "1M"]
MP2 = ["-c:a", "mp2", "-b:a", "128k"]
AAC = ["-c:a", "aac", "-b:a", "128k"]
AC3 = ["-c:a", "ac3", "-b:a", "192k"]
STEREO = ["-ac", "2"]
# AV1 as phones and video sites write it now; SVT-AV1's fastest preset keeps the
# clips quick to make.
AV1 = ["-c:v", "libsvtav1", "-preset", "12"]
AV1_10BIT = [*AV1, "-pix_fmt", "yuv420p10le"]
# The profiles every item shape is converted to; sound alone cannot go to a disc or console.
SHAPE_OUTPUTS = "mp4,dvd,mp3,wmv,psp"
SOUND_OUTPUTS = "mp4,mp3,wmv"
MUTATIONS_PER_BASE = 100
SEED = 20240611


def run(args):
    result = subprocess.run(args, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"{args[0]} failed: {result.stderr.decode(errors='replace').strip()[-400:]}")
    return result.stdout


def ffmpeg(*args):
    run(["ffmpeg", "-v", "error", "-y", *args])


def path(name):
    return os.path.join(out, name)


def lavfi(graph):
    return ["-f", "lavfi", "-i", graph]


def at_frame(t):
    """A time moved onto the 29.97 fps frame grid that the flashes keep."""
    return round(t / FRAME) * FRAME


def picture(seconds, flashes, size="320x240", noise=0):
    """Dark picture at 29.97 fps, white for two frames from each of `flashes`
    (seconds from its own start); `noise` grain makes it costly to compress."""
    enable = "+".join(f"between(n\\,{round(t / FRAME)}\\,{round(t / FRAME) + 1})" for t in flashes) or "0"
    grain = f",noise=alls={noise}:allf=t" if noise else ""
    return lavfi(f"color=c=0x202020:size={size}:rate=30000/1001:duration={seconds:.6f}{grain},"
                 f"drawbox=c=white:t=fill:enable='{enable}'")


def sound(seconds, beeps, rate=48000, tone=False, hiss=False):
    """Silence with a 60 ms 1 kHz beep at each of `beeps`; with `tone`, a
    steady quiet tone whose beeps are louder stretches of it, so that its
    phase runs on unbroken through them; with `hiss`, a quiet noise of its
    own in each of two channels under the beeps, which no codec packs small."""
    gate = "+".join(f"between(t\\,{at_frame(t):.6f}\\,{at_frame(t) + BEEP_SECONDS:.6f})" for t in beeps) or "0"
    expr = f"sin(2*PI*{TONE}*t)*(0.1+0.4*({gate}))" if tone else f"0.5*sin(2*PI*1000*t)*({gate})"
    if hiss:
        expr = "|".join(f"{expr}+0.1*(2*random({n})-1)" for n in range(2))
    return lavfi(f"aevalsrc='{expr}':s={rate}:d={seconds:.6f}")


cases = []


def listed(name, seconds, kinds, group, outputs, marks, what, lowered=False, tone=0, mended=False):
    marks_text = ",".join(f"{t:.3f}:{k}" for t, k in sorted(marks))
    cases.append(f"{name}|{seconds:g}|{kinds}|{group}|{outputs}|{int(lowered)}|{marks_text}|{tone}|{what}|"
                 f"{int(mended)}")


def mark_list(times, kinds="va"):
    return [(at_frame(t), kinds) for t in times]


def join(name, parts, container, restart, cut=0):
    """Encodes each part (a list of ffmpeg arguments) to `container` and joins
    them byte after byte: each part's clock starts again where the first's
    did (`restart`), or goes on where the part before ends; `parts`: (seconds,
    arguments) each. `cut`: bytes cut off the end of the first part, as a
    file cut inside a packet and joined."""
    at, pieces = 0.0, []
    for n, (seconds, args) in enumerate(parts):
        piece = path(f"{name}.{n}")
        # Every offset is past zero: ffmpeg places a stream at zero differently.
        ffmpeg(*args, "-output_ts_offset", f"{10 + (0 if restart else at):.6f}", "-f", container, piece)
        pieces.append(piece)
        at += seconds
    with open(path(name), "wb") as whole:
        for n, piece in enumerate(pieces):
            with open(piece, "rb") as f:
                data = f.read()
            whole.write(data[:len(data) - cut] if n == 0 else data)
            os.remove(piece)


# ---------------------------------------------------------------- the shapes


def gaps():
    """30 s TS whose sound alone is absent from 10 s to 25 s, and one whose
    picture alone pauses there: a gap in one stream is not a jump of the clock."""
    flashes, beeps = (2, 8, 15, 26, 28.5), (2, 8, 15, 26, 28.5)
    ffmpeg(*picture(30, flashes), *sound(30, beeps), "-af", "asetnsamples=1152,aselect='not(between(t,10,25))'",
           *MPEG2, *MP2, *STEREO, "-f", "mpegts", path("sound_gap.ts"))
    listed("sound_gap.ts", 30, "va", "shape", SHAPE_OUTPUTS, mark_list((2, 8, 26, 28.5)) + mark_list((15,), "v"),
           "MPEG-2 and MP2 TS of 30 s whose sound is absent from 10 s to 25 s", lowered=True)
    ffmpeg(*picture(30, flashes), *sound(30, beeps), "-vf", "select='not(between(t,10,25))'", "-fps_mode",
           "passthrough", *MPEG2, *MP2, *STEREO, "-f", "mpegts", path("picture_pause.ts"))
    listed("picture_pause.ts", 30, "va", "shape", SHAPE_OUTPUTS, mark_list((2, 8, 26, 28.5)) + mark_list((15,), "a"),
           "MPEG-2 and MP2 TS of 30 s whose picture pauses from 10 s to 25 s", lowered=True)


def long_sound():
    """30 s of picture with 40 s of sound in MP4, MOV and AVI; the MP4 is
    really over 64 MB (lossless grain), the others are measured as large ones
    with the lowered size."""
    flashes, beeps = (2, 15, 28), (2, 15, 28, 35)
    marks = mark_list(flashes) + mark_list((35,), "a")
    ffmpeg(*picture(30, flashes, noise=16), *sound(40, beeps), "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0",
           "-pix_fmt", "yuv420p", *AAC, *STEREO, path("long_sound.mp4"))
    size = os.path.getsize(path("long_sound.mp4"))
    assert size > 64 << 20, f"long_sound.mp4 is {size} bytes, not over 64 MB"
    listed("long_sound.mp4", 40, "va", "shape", SHAPE_OUTPUTS, marks,
           f"H.264 and AAC MP4 of {size >> 20} MB, 30 s of picture and 40 s of sound", lowered=True)
    ffmpeg(*picture(30, flashes), *sound(40, beeps), *H264, *AAC, *STEREO, path("long_sound.mov"))
    listed("long_sound.mov", 40, "va", "shape", SHAPE_OUTPUTS, marks,
           "H.264 and AAC QuickTime movie, 30 s of picture and 40 s of sound", lowered=True)
    ffmpeg(*picture(30, flashes), *sound(40, beeps, 44100), "-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame",
           "-b:a", "128k", *STEREO, path("long_sound.avi"))
    listed("long_sound.avi", 40, "va", "shape", SHAPE_OUTPUTS, marks,
           "MPEG-4 and MP3 AVI, 30 s of picture and 40 s of sound", lowered=True)


def short_sound():
    """20 s of picture with 5 s of sound: its sound alone lasts the 20 s the
    list shows, silent after the 5 s, not the 5 s its sound reaches."""
    flashes, beeps = (2, 10, 18), (2, 4)
    marks = mark_list((2,)) + mark_list((4,), "a") + mark_list((10, 18), "v")
    ffmpeg(*picture(20, flashes), *sound(5, beeps), *H264, *AAC, *STEREO, path("short_sound.mp4"))
    listed("short_sound.mp4", 20, "va", "shape", SHAPE_OUTPUTS, marks, "H.264 and AAC MP4, 20 s of picture and 5 s "
           "of sound")


def variable_rate(container, name):
    """120 s whose second minute takes three times the bytes of the first,
    over 64 MB, its clock running on: listed at 120 s, not at what the first
    minute's rate makes of the size."""
    def minute(marks, rate):
        bits = f"{rate}k"
        return (60, [*picture(60, marks, noise=24), *sound(60, marks), "-c:v", "mpeg2video", "-b:v", bits,
                     "-minrate", bits, "-maxrate", bits, "-bufsize", "1835k", *MP2, *STEREO])
    join(name, [minute((5, 30, 59), 2500), minute((1, 30, 58), 7500)], container, restart=False)
    size = os.path.getsize(path(name))
    assert size > 64 << 20, f"{name} is {size} bytes, not over 64 MB"
    kind = "TS" if container == "mpegts" else "program stream"
    listed(name, 120, "va", "shape", SHAPE_OUTPUTS, mark_list((5, 30, 59, 61, 90, 118)),
           f"MPEG-2 and MP2 {kind} of {size >> 20} MB, 120 s, the second minute at three times the first's rate",
           lowered=True)


def vbr_mp3():
    """60 s of VBR MP3 without a Xing header whose first 12 s are silence at
    the lowest rate (its size at that rate says some 200 s)."""
    beeps = (5, 20, 35, 50)
    ffmpeg(*sound(60, beeps, 44100), *lavfi("anoisesrc=c=white:a=0.1:d=60:r=44100"), "-filter_complex",
           "[1:a]volume='gte(t,12)':eval=frame[n];[0:a][n]amix=inputs=2:normalize=0", "-c:a", "libmp3lame",
           "-q:a", "0", "-write_xing", "0", *STEREO, path("vbr_no_xing.mp3"))
    listed("vbr_no_xing.mp3", 60, "a", "shape", SOUND_OUTPUTS, mark_list(beeps, "a"),
           "VBR MP3 of 60 s without a Xing header, its first 12 s at the lowest rate")


def byte_timed_avi(source, target):
    """The AVI's MP3 declared as constant-rate bytes, as old muxers wrote VBR
    MP3: the reader then times each frame by the bytes before it, which
    wander around the frames' true times."""
    data = bytearray(open(source, "rb").read())
    at = data.find(b"strh")
    while data[at + 8:at + 12] != b"auds":
        at = data.find(b"strh", at + 1)
    header = at + 8
    info = json.loads(run(["ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
                           "packet=size:stream=duration", "-of", "json", source]))
    total = sum(int(p["size"]) for p in info["packets"])
    rate = round(total / float(info["streams"][0]["duration"]))
    struct.pack_into("<II", data, header + 20, 1, rate)  # scale, rate: a byte a tick
    struct.pack_into("<I", data, header + 32, total)  # length in bytes
    struct.pack_into("<I", data, header + 44, 1)  # sample size
    format_at = data.find(b"strf", header) + 8
    struct.pack_into("<I", data, format_at + 8, rate)  # average bytes a second
    struct.pack_into("<H", data, format_at + 12, 1)  # block align
    with open(target, "wb") as f:
        f.write(data)


def stamp_wobble(name, frame_seconds):
    """How far the sound's stamps stray from a steady clock, in seconds: the
    widest distance of a frame's stamp from where its count puts it,
    measured from the middle of those distances."""
    text = run(["ffprobe", "-v", "error", "-select_streams", "a", "-show_entries", "packet=pts_time", "-of",
                "csv=p=0", path(name)]).decode()
    stamps = [float(t) for t in text.replace(",", "").split()]
    strays = sorted(t - n * frame_seconds for n, t in enumerate(stamps))
    middle = strays[len(strays) // 2]
    return max(abs(strays[0] - middle), abs(strays[-1] - middle))


def wobbles():
    """10 s whose sound's stamps wobble by 20-60 ms while the sound runs on
    unbroken: it must come out without a sample dropped or silence put in."""
    marks = (1, 3, 5, 7, 9)
    what = "the sound's stamps wobbling by 20-60 ms around its continuous tone"
    # A quiet hiss keeps the MP3's rate, and so the wander of its byte count, small.
    ffmpeg(*picture(10, marks), *sound(10, marks, 44100, tone=True),
           *lavfi("anoisesrc=c=pink:a=0.01:d=10:r=44100:seed=7"), "-filter_complex",
           "[1:a][2:a]amix=inputs=2:normalize=0[a]", "-map", "0:v", "-map", "[a]", "-c:v", "mpeg4", "-q:v", "5",
           "-c:a", "libmp3lame", "-abr", "1", "-b:a", "160k", *STEREO, path("wobble_vbr.tmp.avi"))
    byte_timed_avi(path("wobble_vbr.tmp.avi"), path("wobble_vbr.avi"))
    os.remove(path("wobble_vbr.tmp.avi"))
    listed("wobble_vbr.avi", 10, "va", "shape", SHAPE_OUTPUTS, mark_list(marks),
           "MPEG-4 AVI with VBR MP3 timed by its bytes, " + what, tone=TONE)
    clean = path("wobble.tmp.mp4")
    ffmpeg(*picture(10, marks), *sound(10, marks, tone=True), *H264, *AAC, *STEREO, clean)
    # Stamps rounded down to 50 ms, as a muxer with a coarse clock writes them
    # (from a Matroska copy: the stamps' filter counts in the input's time base).
    ffmpeg("-i", clean, "-c", "copy", path("wobble.tmp.mkv"))
    ffmpeg("-i", path("wobble.tmp.mkv"), "-c", "copy", "-bsf:a", "setts=ts=floor(TS*TB/0.05)*0.05/TB",
           path("wobble_rounded.mkv"))
    os.remove(path("wobble.tmp.mkv"))
    listed("wobble_rounded.mkv", 10, "va", "shape", SHAPE_OUTPUTS, mark_list(marks),
           "H.264 and AAC MKV with the sound's stamps rounded down to 50 ms, " + what, tone=TONE)
    # A phone's: a slow wander of 30 ms and a jitter of 8 ms on every frame.
    ffmpeg("-i", clean, "-c", "copy", "-bsf:a", "setts=ts=TS+round((0.03*sin(N/30)+0.008*sin(N*2.1))/TB)",
           path("wobble_phone.mp4"))
    os.remove(clean)
    listed("wobble_phone.mp4", 10, "va", "shape", SHAPE_OUTPUTS, mark_list(marks),
           "H.264 and AAC MP4 as a phone records it, " + what, tone=TONE)
    for name, frame in (("wobble_vbr.avi", 1152 / 44100), ("wobble_rounded.mkv", 1024 / 48000),
                        ("wobble_phone.mp4", 1024 / 48000)):
        wobble = stamp_wobble(name, frame)
        assert 0.02 <= wobble <= 0.06, f"the sound's stamps of {name} stray by {wobble * 1000:.0f} ms"


def late_sound(late, seconds):
    """TS whose sound starts `late` seconds after its picture (the header
    reading finds no rate or channels for it)."""
    name = f"late_sound_{late}s.ts"
    flashes = [t for t in (2, 3.5, late + 1, late + 4, seconds - 2) if t < seconds - 1]
    beeps = [t for t in flashes if t > late]
    ffmpeg(*picture(seconds, flashes), "-itsoffset", str(late), *sound(seconds - late, [t - late for t in beeps]),
           *MPEG2, *MP2, *STEREO, "-f", "mpegts", path(name))
    listed(name, seconds, "va", "shape", SHAPE_OUTPUTS,
           mark_list(beeps) + mark_list([t for t in flashes if t < late], "v"),
           f"MPEG-2 and MP2 TS of {seconds} s whose sound starts {late} s after the picture", lowered=True)


def recordings_restarting(audio, name, channels=STEREO):
    """Three 4 s TS recordings joined byte after byte, each one's clock
    starting again; the marks move in each so that a part out of place shows."""
    parts, marks = [], []
    for n in range(3):
        part_marks = (0.7 + 0.4 * n, 2.9 - 0.3 * n)
        parts.append((4, [*picture(4, part_marks), *sound(4, part_marks), *MPEG2, *audio, *channels, "-shortest"]))
        marks += mark_list([4.004 * n + t for t in part_marks])
    join(name, parts, "mpegts", restart=True)
    listed(name, 12, "va", "shape", SHAPE_OUTPUTS, marks,
           f"three 4 s MPEG-2 and {' '.join(audio[1::2]).upper()} {'mono' if channels != STEREO else 'stereo'} TS "
           "recordings joined, each one's clock starting again",
           lowered=True)


def ps_step_back():
    """Two DVD-style program streams copied one after the other, 4:3 then
    16:9, the second's clock starting 0.5 s before the first's ends."""
    first, second = (1, 3), (0.5, 2.5)
    name = "ps_step_back.vob"
    for n, (marks, aspect, offset) in enumerate(((first, "4:3", 10), (second, "16:9", 13.5))):
        ffmpeg(*picture(4, marks, size="720x480"), *sound(4, marks), *MPEG2, "-aspect", aspect, *MP2, *STEREO,
               "-output_ts_offset", str(offset), "-f", "vob", path(f"{name}.{n}"))
    with open(path(name), "wb") as whole:
        for n in range(2):
            with open(path(f"{name}.{n}"), "rb") as f:
                whole.write(f.read())
            os.remove(path(f"{name}.{n}"))
    listed(name, 8, "va", "shape", SHAPE_OUTPUTS, mark_list(first + tuple(4.004 + t for t in second)),
           "two MPEG-2 and MP2 program streams of 4 s joined, 4:3 then 16:9, the clock stepping back 0.5 s",
           lowered=True)


def short_header():
    """4 s of AVI whose headers state 2 s: read as a large file is, the frames
    past the stated end are content all the same."""
    name = "short_header.avi"
    ffmpeg(*picture(4, (1, 3)), *sound(4, (1, 3), 44100), "-c:v", "mpeg4", "-q:v", "5", "-c:a", "pcm_s16le",
           *STEREO, path(name))
    data = bytearray(open(path(name), "rb").read())
    struct.pack_into("<I", data, data.find(b"avih") + 8 + 16, 60)  # total frames: 2 s at 29.97
    video = data.find(b"strh")
    audio = data.find(b"strh", video + 4)
    assert data[video + 8:video + 12] == b"vids" and data[audio + 8:audio + 12] == b"auds"
    struct.pack_into("<I", data, video + 8 + 32, 60)
    struct.pack_into("<I", data, audio + 8 + 32, 2 * 44100)
    open(path(name), "wb").write(data)
    listed(name, 4, "va", "shape", "mp4,mp3", mark_list((1, 3)), "MPEG-4 and PCM AVI of 4 s whose headers state 2 s",
           lowered=True)


def codec_change():
    """MPEG-2 TS, then H.264 TS, joined byte after byte, the clock running on."""
    first, second = (1, 3), (0.5, 3)
    join("codec_change.ts", [(4, [*picture(4, first), *sound(4, first), *MPEG2, *MP2, *STEREO, "-shortest"]),
                             (4, [*picture(4, second), *sound(4, second), *H264, *MP2, *STEREO, "-shortest"])],
         "mpegts", restart=False)
    listed("codec_change.ts", 8, "va", "shape", SHAPE_OUTPUTS, mark_list(first + tuple(4.004 + t for t in second)),
           "MPEG-2 TS of 4 s followed by an H.264 TS of 4 s, joined byte after byte", lowered=True)


def fragmented(name, seconds, marks):
    ffmpeg(*picture(seconds, marks), *sound(seconds, marks), *H264, "-g", "30", *AAC, *STEREO,
           "-movflags", "frag_keyframe+empty_moov+default_base_moof", "-f", "mp4", path(name))


def joined_fragments(name, seconds, marks_each, group="shape", outputs=SHAPE_OUTPUTS):
    """Two fragmented MP4 recordings copied one after the other: the
    second's fragments start again at 0."""
    with open(path(name), "wb") as whole:
        for n, marks in enumerate(marks_each):
            fragmented(f"{name}.{n}", seconds, marks)
            with open(path(f"{name}.{n}"), "rb") as f:
                whole.write(f.read())
            os.remove(path(f"{name}.{n}"))
    if group == "shape":
        marks = []
        for n, part_marks in enumerate(marks_each):
            marks += mark_list([n * (seconds + 0.004) + t for t in part_marks])
        listed(name, len(marks_each) * seconds, "va", group, outputs, marks,
               f"{len(marks_each)} fragmented H.264 and AAC MP4 recordings of {seconds} s joined byte after byte, "
               "each one's sequence numbers and times starting again", lowered=True)


def later_part(name="later_part.mp4", gap=600):
    """MP4 of two 4 s recordings' streams, the second stamped `gap` seconds
    after the first ends."""
    first, second = (1, 3), (0.5, 2.5)
    stem = name[:-len(".mp4")]
    for n, (marks, offset) in enumerate(((first, 10), (second, 14 + gap))):
        ffmpeg(*picture(4, marks), *sound(4, marks), *H264, *AAC, *STEREO, "-output_ts_offset", str(offset),
               "-f", "mpegts", path(f"{stem}.{n}.ts"))
    with open(path(f"{stem}.ts"), "wb") as whole:
        for n in range(2):
            with open(path(f"{stem}.{n}.ts"), "rb") as f:
                whole.write(f.read())
            os.remove(path(f"{stem}.{n}.ts"))
    # ffmpeg closes a jump of a transport stream's clock unless told not to.
    ffmpeg("-dts_delta_threshold", "100000", "-i", path(f"{stem}.ts"), "-c", "copy", path(name))
    os.remove(path(f"{stem}.ts"))
    listed(name, 8, "va", "shape", SHAPE_OUTPUTS, mark_list(first + tuple(4 + t for t in second)),
           f"H.264 and AAC MP4 of two 4 s recordings, the second stamped {gap} s later", lowered=True)


def clock_jump(name, remux=False):
    """Two 120 s 160x120 H.264 and AAC TS recordings joined byte after byte,
    the second written with its clock 131.4 s on: 11.4 s past the first's end,
    a jump beyond the rule that takes jumps out and short of 5 % of the
    length (camcorder clips joined, a recording with a break). With `remux`,
    the same copied into an MP4 with its stamps as they stand."""
    first, second = (20, 100), (30, 110)
    stem = name.replace(".", "_")  # the TS and its MP4 are made at once
    for n, (marks, offset) in enumerate(((first, 10), (second, 10 + 131.4))):
        ffmpeg(*picture(120, marks, size="160x120"), *sound(120, marks), *H264, *AAC, *STEREO,
               "-output_ts_offset", str(offset), "-f", "mpegts", path(f"{stem}.{n}.part"))
    joined = path(f"{stem}.joined") if remux else path(name)
    with open(joined, "wb") as whole:
        for n in range(2):
            with open(path(f"{stem}.{n}.part"), "rb") as f:
                whole.write(f.read())
            os.remove(path(f"{stem}.{n}.part"))
    if remux:
        ffmpeg("-copyts", "-i", joined, "-c", "copy", "-bsf:a", "aac_adtstoasc", "-f", "mp4", path(name))
        os.remove(joined)
    part = math.ceil(120 / FRAME) * FRAME  # where the second recording's content starts
    listed(name, 240, "va", "shape", "mp4", mark_list(first + tuple(part + t for t in second)),
           f"two 120 s H.264 and AAC TS recordings joined, the second's clock 11.4 s past the first's end"
           f"{', copied into an MP4 with its stamps' if remux else ''}", lowered=not remux)


# ---------------------------------------------------------------- files of real size

def over_tail(name):
    """Its size, asserted past the 4 MiB tail the reading looks at."""
    size = os.path.getsize(path(name))
    assert size > 4 << 20, f"{name} is {size} bytes, not over 4 MiB"
    return f"{size / (1 << 20):.1f} MiB"


def real_sound():
    """Sound files past the 4 MiB tail whose packets the demuxer times by
    counting them: WAV, AIFF, and MP3 with an Info frame, with a Xing frame
    and without either; and a WMA, whose packets carry stamps."""
    beeps = (5, 30, 58.5)
    for name, args in (("real_cd.wav", ["-c:a", "pcm_s16le"]), ("real_cd.aiff", ["-c:a", "pcm_s16be"])):
        ffmpeg(*sound(60, beeps, 44100), *args, *STEREO, path(name))
        listed(name, 60, "a", "ordinary", "mp4", mark_list(beeps, "a"),
               f"60 s of 16-bit 44.1 kHz stereo {name.split('.')[1].upper()}, {over_tail(name)}")
    ffmpeg(*sound(8, (2, 7.5), 96000), "-c:a", "pcm_s24le", *STEREO, path("real_hires.wav"))
    listed("real_hires.wav", 8, "a", "ordinary", "mp4", mark_list((2, 7.5), "a"),
           f"8 s of 24-bit 96 kHz stereo WAV, {over_tail('real_hires.wav')}")
    # Stamped packets in ASF, for comparison.
    wma_beeps = (5, 60, 118)
    ffmpeg(*sound(120, wma_beeps, 44100), "-c:a", "wmav2", "-b:a", "320k", *STEREO, path("real.wma"))
    listed("real.wma", 120, "a", "ordinary", "mp4", mark_list(wma_beeps, "a"),
           f"120 s of 320 kbit/s WMA, {over_tail('real.wma')}")
    long_beeps = (5, 150, 295)
    ffmpeg(*sound(300, long_beeps, 44100), "-c:a", "libmp3lame", "-b:a", "128k", *STEREO, path("real_cbr.mp3"))
    listed("real_cbr.mp3", 300, "a", "ordinary", "mp4", mark_list(long_beeps, "a"),
           f"300 s of 128 kbit/s MP3 with an Info frame, {over_tail('real_cbr.mp3')}")
    # Noise under the beeps makes the variable rate high and uneven.
    noisy = ["-filter_complex", "[1:a]volume='gte(t,12)':eval=frame[n];[0:a][n]amix=inputs=2:normalize=0"]
    vbr_beeps = (5, 135, 265)
    for name, xing in (("real_vbr_xing.mp3", "1"), ("real_vbr.mp3", "0")):
        ffmpeg(*sound(270, vbr_beeps, 44100), *lavfi("anoisesrc=c=white:a=0.1:d=270:r=44100"), *noisy, "-c:a",
               "libmp3lame", "-q:a", "0", "-write_xing", xing, *STEREO, path(name))
        listed(name, 270, "a", "ordinary", "mp4", mark_list(vbr_beeps, "a"),
               f"270 s of VBR MP3 {'with a Xing frame' if xing == '1' else 'without a Xing frame'}, its first 12 s "
               f"at the lowest rate, {over_tail(name)}", lowered=xing == "0")


# Files of real size in each container the program lists, each family's
# largest over 64 MiB. A grainy picture at a high rate, or small frames of
# lossless grain, makes a large file that decodes fast, and a short one
# converts fast; a hiss under the beeps keeps lossless sound large.
# Over 64 MiB elsewhere: long_sound.mp4 (QuickTime), variable_rate.ts (TS),
# variable_rate.mpg (program streams).
REAL_SIZE = [
    # name, seconds, family, picture size (none: sound alone), grain, sound rate, codec arguments, ffmpeg format
    ("real_big.wav", 125, "counted sound", "", 0, 96000, ["-c:a", "pcm_s24le"], None),
    ("real.flac", 60, "counted sound", "", 0, 44100, ["-c:a", "flac"], None),
    ("real_big.m4a", 200, "stamped sound", "", 0, 96000, ["-c:a", "alac", "-sample_fmt", "s32p"], "ipod"),
    ("real.ogg", 110, "stamped sound", "", 0, 44100, ["-c:a", "libvorbis", "-q:a", "10"], None),
    ("real.mp4", 12, "QuickTime", "320x240", 16, 48000, [*H264, "-qp", "12", *AAC], None),
    ("real.mov", 12, "QuickTime", "320x240", 16, 48000, [*H264, "-qp", "12", "-c:a", "pcm_s16le"], None),
    ("real.3gp", 12, "QuickTime", "176x144", 24, 22050, [*H264, "-qp", "0", *AAC], None),
    ("real_big.mkv", 32, "Matroska", "320x240", 16, 48000, [*H264, "-qp", "0", "-c:a", "flac"], None),
    ("real.webm", 12, "Matroska", "160x120", 24, 48000,
     ["-c:v", "libvpx", "-b:v", "4M", "-minrate", "4M", "-maxrate", "4M", "-deadline", "realtime", "-cpu-used", "8",
      "-c:a", "libopus"], None),
    ("real.ts", 12, "TS", "320x240", 16, 48000, [*H264, "-qp", "12", *AAC], None),
    ("real_big.m2ts", 32, "TS", "320x240", 16, 48000, [*H264, "-qp", "0", *AC3, "-mpegts_m2ts_mode", "1"], "mpegts"),
    ("real.vob", 10, "program stream", "720x480", 24, 48000, ["-target", "ntsc-dvd"], "vob"),
    ("real.divx", 10, "AVI", "640x480", 24, 44100,
     ["-c:v", "mpeg4", "-q:v", "2", "-bf", "2", "-vtag", "XVID", "-c:a", "libmp3lame", "-q:a", "2"], "avi"),
    ("real_big.avi", 10, "AVI", "640x480", 24, 44100, ["-c:v", "mpeg4", "-q:v", "1", "-c:a", "pcm_s16le"], None),
    ("real_big.wmv", 10, "ASF", "640x480", 24, 44100, ["-c:v", "wmv2", "-q:v", "1", "-c:a", "wmav2"], None),
    ("real_big.flv", 10, "FLV", "640x480", 24, 44100, ["-c:v", "flv1", "-q:v", "1", "-c:a", "libmp3lame"], None),
    ("real_big.dv", 20, "DV", "720x480", 0, 48000, ["-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le"],
     "dv"),
    # The muxer takes no packet over 64 kB: a picture of some 50 kB each.
    ("real_big.rm", 50, "RealMedia", "320x240", 24, 48000, ["-c:v", "rv20", "-q:v", "3", *AC3], None),
    ("real_av1.mkv", 12, "Matroska", "320x240", 16, 48000, [*AV1_10BIT, "-crf", "4", "-c:a", "libopus"], None),
]


# Written to a pipe, as a recorder writes them: the muxer cannot go back to
# write a length or an index, so the file states neither.
STREAMED = [
    ("streamed_big.mkv", 32, "Matroska", "320x240", 16, 48000, [*H264, "-qp", "0", *AAC], "matroska"),
    ("streamed_big.flv", 10, "FLV", "640x480", 24, 44100, ["-c:v", "flv1", "-q:v", "1", "-c:a", "libmp3lame"],
     "flv"),
]


def real_size(name, seconds, family, size, grain, rate, codecs, container, streamed=False):
    """One file of REAL_SIZE or STREAMED, its marks near its start, middle
    and end; a name *_big.* is asserted over 64 MiB, any other over 4 MiB."""
    marks = (1, seconds / 2, seconds - 1.5)
    kinds = "va" if size else "a"
    inputs = (picture(seconds, marks, size, noise=grain) if size else []) + \
        sound(seconds, marks, rate, hiss=not size)
    made = run(["ffmpeg", "-v", "error", "-y", *inputs, *codecs, *STEREO, "-shortest",
                *(["-f", container] if container else []), "pipe:1" if streamed else path(name)])
    if streamed:
        with open(path(name), "wb") as f:
            f.write(made)
        family += ", written to a pipe: no length, no index"
    bytes_made = os.path.getsize(path(name))
    least = 64 << 20 if "_big." in name else 4 << 20
    assert bytes_made > least, f"{name} is {bytes_made} bytes, not over {least >> 20} MiB"
    codec_names = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path(name)])
    # A TS lists its streams again under its program.
    codecs = list(dict.fromkeys(n for n in codec_names.decode().replace(",", " ").split()))
    listed(name, seconds, kinds, "ordinary", "mp4", mark_list(marks, kinds),
           f"{seconds} s of {' and '.join(codecs)} in {name.split('.')[1].upper()} "
           f"({family}), {bytes_made / (1 << 20):.1f} MiB")


def boxes(data, start, end):
    """The boxes between two offsets: (kind, start, body, end) each."""
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = at + 8
        if size == 1:
            size, body = struct.unpack(">Q", data[at + 8:at + 16])[0], at + 16
        elif size == 0:
            size = end - at
        yield kind, at, body, at + size
        at += size


def child(data, box, *path_kinds):
    for kind in path_kinds:
        box = next((b for b in boxes(data, box[2], box[3]) if b[0] == kind), None)
        assert box is not None, f"no {kind} box"
    return box


def flatten(source, target):
    """Lays a movie's chunks out again, all the picture's first and then all
    the sound's, and moves the chunk offsets with them."""
    data = bytearray(open(source, "rb").read())
    top = {b[0]: b for b in boxes(data, 0, len(data))}
    moov, mdat = top[b"moov"], top[b"mdat"]
    assert moov[1] > mdat[1], "the index must follow the frames"
    tracks = []
    for trak in (b for b in boxes(data, moov[2], moov[3]) if b[0] == b"trak"):
        handler = bytes(data[child(data, trak, b"mdia", b"hdlr")[2] + 8:][:4])
        stbl = child(data, trak, b"mdia", b"minf", b"stbl")
        tables = {b[0]: b for b in boxes(data, stbl[2], stbl[3])}
        stsz = tables[b"stsz"][2]
        fixed, count = struct.unpack(">II", data[stsz + 4:stsz + 12])
        sizes = [fixed] * count if fixed else list(struct.unpack(f">{count}I", data[stsz + 12:stsz + 12 + 4 * count]))
        stsc = tables[b"stsc"][2]
        runs = [struct.unpack(">III", data[stsc + 8 + 12 * n:stsc + 20 + 12 * n])
                for n in range(struct.unpack(">I", data[stsc + 4:stsc + 8])[0])]
        wide = b"co64" in tables
        stco = tables[b"co64" if wide else b"stco"][2]
        chunks = struct.unpack(">I", data[stco + 4:stco + 8])[0]
        width = 8 if wide else 4
        offsets = [struct.unpack(">Q" if wide else ">I", data[stco + 8 + width * n:stco + 8 + width * (n + 1)])[0]
                   for n in range(chunks)]
        ranges, sample = [], 0
        for n in range(chunks):
            per = next(r[1] for r in reversed(runs) if r[0] <= n + 1)
            ranges.append((offsets[n], sum(sizes[sample:sample + per])))
            sample += per
        tracks.append((handler != b"vide", stco + 8, width, ranges))
    payload, at = bytearray(), mdat[2]
    for _, table, width, ranges in sorted(tracks, key=lambda t: t[0]):
        for n, (offset, size) in enumerate(ranges):
            data[table + width * n:table + width * (n + 1)] = (at + len(payload)).to_bytes(width, "big")
            payload += data[offset:offset + size]
    assert len(payload) == mdat[3] - mdat[2], "the frames do not fill the mdat box"
    data[mdat[2]:mdat[3]] = payload
    with open(path(target), "wb") as f:
        f.write(data)


def flat_movies():
    """10 s of picture and 14 s of sound, all the picture's frames stored
    before all the sound's, in MP4 and QuickTime: lossless grain makes them
    large."""
    flashes, beeps = (2, 8), (2, 8, 13)
    for name in ("flat.mp4", "flat.mov"):
        ffmpeg(*picture(10, flashes, noise=16), *sound(14, beeps), "-c:v", "libx264", "-preset", "ultrafast", "-qp",
               "0", "-pix_fmt", "yuv420p", *AAC, *STEREO, path("interleaved_" + name))
        flatten(path("interleaved_" + name), name)
        os.remove(path("interleaved_" + name))
        listed(name, 14, "va", "shape", "mp4", mark_list(flashes) + mark_list((13,), "a"),
               f"H.264 and AAC {name.split('.')[1].upper()}, 10 s of picture and 14 s of sound, all the picture "
               f"stored first, {over_tail(name)}", lowered=True)


def lone_leap():
    """A 4 s TS of MPEG-2 without reordered pictures, one of whose picture
    PES headers (in the middle) has its stamps 5 s on: one damaged stamp,
    within the leap a gap may make."""
    ffmpeg(*picture(4, ORDINARY_MARKS, noise=30), *sound(4, ORDINARY_MARKS), "-c:v", "mpeg2video", "-q:v", "1",
           "-bf", "0", *MP2, *STEREO, "-f", "mpegts", path("lone_leap_base.ts"))
    what = bad_pts("lone_leap_base.ts", "lone_leap.ts", 5, dts=True)
    os.remove(path("lone_leap_base.ts"))
    listed("lone_leap.ts", 4, "va", "shape", "mp4", mark_list(ORDINARY_MARKS),
           f"MPEG-2 and MP2 TS of 4 s, {over_tail('lone_leap.ts')}, {what.split(' whose ')[1]}", lowered=True)


def m2ts_shapes():
    """Recordings in an M2TS's 192-byte packets: MPEG-2 then H.264 joined
    byte after byte; the same with the first cut inside its last packet, and
    with one sync byte changed; and a camcorder's file whose arrival stamps
    begin with the sync byte's value for a stretch."""
    first, second = (1, 3), (0.5, 3)
    marks = mark_list(first + tuple(4.004 + t for t in second))
    m2ts = ["-mpegts_m2ts_mode", "1"]

    def parts():
        return [(4, [*picture(4, first), *sound(4, first), *MPEG2, *AC3, *STEREO, *m2ts, "-shortest"]),
                (4, [*picture(4, second), *sound(4, second), *H264, *AC3, *STEREO, *m2ts, "-shortest"])]
    join("m2ts_codec_change.m2ts", parts(), "mpegts", restart=False)
    listed("m2ts_codec_change.m2ts", 8, "va", "shape", "mp4", marks,
           "MPEG-2 M2TS of 4 s followed by an H.264 M2TS of 4 s, joined byte after byte")
    join("m2ts_partial_join.m2ts", parts(), "mpegts", restart=False, cut=100)
    listed("m2ts_partial_join.m2ts", 8, "va", "shape", "mp4", marks,
           "MPEG-2 M2TS of 4 s cut inside its last packet, followed by an H.264 M2TS of 4 s")
    data = bytearray(open(path("m2ts_codec_change.m2ts"), "rb").read())
    packets = len(data) // 192

    def pid(n):
        return ((data[n * 192 + 5] & 0x1F) << 8) | data[n * 192 + 6]
    # A packet inside a picture, about 2 s in, between the marks (a sound
    # frame it cut short would make the decoder fail, another matter).
    picture_pid = next(pid(n) for n in range(packets) if b"\x00\x00\x01\xe0" in data[n * 192 + 8:n * 192 + 40])
    packet = next(n for n in range(packets // 4, packets) if pid(n) == picture_pid and not data[n * 192 + 5] & 0x40)
    data[packet * 192 + 4] = 0x00
    with open(path("m2ts_sync_byte.m2ts"), "wb") as f:
        f.write(data)
    listed("m2ts_sync_byte.m2ts", 8, "va", "shape", "mp4", marks,
           f"m2ts_codec_change.m2ts whose packet {packet}'s sync byte (inside a picture) is 0x00")
    ffmpeg(*picture(4, ORDINARY_MARKS, noise=30), *sound(4, ORDINARY_MARKS), *H264, *AC3, *STEREO, *m2ts, "-shortest",
           "-f", "mpegts", path("m2ts_camcorder.m2ts"))
    data = bytearray(open(path("m2ts_camcorder.m2ts"), "rb").read())
    packets = len(data) // 192
    for n in range(packets // 3, 2 * packets // 3):
        data[n * 192] = 0x47
    with open(path("m2ts_camcorder.m2ts"), "wb") as f:
        f.write(data)
    listed("m2ts_camcorder.m2ts", 4, "va", "shape", "mp4", mark_list(ORDINARY_MARKS),
           "H.264 and AC-3 M2TS whose arrival stamps of its middle third begin with 0x47 (copy bits, as a camcorder's)")


def riff_chunks(data, start, end):
    """The chunks of a RIFF list between two offsets: (id, start, size) each."""
    at = start
    while at + 8 <= end:
        kind, size = struct.unpack("<4sI", data[at:at + 8])
        yield kind, at, size
        at += 8 + size + (size & 1)


def riff_list(data, start, end, form):
    return next((at, size) for kind, at, size in riff_chunks(data, start, end)
                if kind == b"LIST" and data[at + 8:at + 12] == form)


def opendml(source, target):
    """Gives an AVI that ffmpeg wrote with the old index alone (it writes an
    OpenDML one only past 1 GiB) an OpenDML index: a standard index a stream
    (ix00, ix01) at the end of its movi list, and a super index in each
    stream's room for it pointing there. Returns where each stream's index
    entries begin."""
    data = bytearray(open(source, "rb").read())
    hdrl, hdrl_size = riff_list(data, 12, len(data), b"hdrl")
    movi, movi_size = riff_list(data, 12, len(data), b"movi")
    rooms = [next(at for kind, at, _ in riff_chunks(data, strl + 12, strl + 8 + size) if kind == b"JUNK")
             for kind, strl, size in riff_chunks(data, hdrl + 12, hdrl + 8 + hdrl_size)
             if kind == b"LIST" and data[strl + 8:strl + 12] == b"strl"]
    chunks = [[] for _ in rooms]
    for kind, at, size in riff_chunks(data, movi + 12, movi + 8 + movi_size):
        if kind[:2].isdigit():
            chunks[int(kind[:2])].append((kind, at, size))
    end, indexes, places = movi + 8 + movi_size, bytearray(), []
    for n, own in enumerate(chunks):
        body = struct.pack("<HBBI4sQI", 2, 0, 1, len(own), own[0][0], movi, 0)
        body += b"".join(struct.pack("<II", at + 8 - movi, size) for _, at, size in own)
        places.append((end + len(indexes), len(own)))
        indexes += struct.pack("<4sI", b"ix%02d" % n, len(body)) + body
    data[end:end] = indexes
    struct.pack_into("<I", data, movi + 4, movi_size + len(indexes))
    struct.pack_into("<I", data, 4, struct.unpack("<I", data[4:8])[0] + len(indexes))
    for room, own, (index, count) in zip(rooms, chunks, places):
        body = struct.pack("<HBBI4s3I", 4, 0, 0, 1, own[0][0], 0, 0, 0) + \
            struct.pack("<QII", index, 8 + 24 + 8 * count, count)
        data[room:room + 4] = b"indx"
        data[room + 8:room + 8 + len(body)] = body
    with open(target, "wb") as f:
        f.write(data)
    return [index + 8 + 24 for index, _ in places]


def super_loop(source, entries, target):
    """An AVI of opendml()'s whose sound's super index lists itself after
    its standard index: the demuxer reads it as the stream's again and again,
    adding the sound's frames hundreds of times. Its picture's index lists its
    sixth frame at the fifth's place (a frame dropped), which has the demuxer
    read the file by its index, where the frames added come out."""
    data = bytearray(open(source, "rb").read())
    picture, sound = entries
    data[picture + 8 * 5:picture + 8 * 5 + 4] = data[picture + 8 * 4:picture + 8 * 4 + 4]
    hdrl, hdrl_size = riff_list(data, 12, len(data), b"hdrl")
    supers = [at for kind, strl, size in riff_chunks(data, hdrl + 12, hdrl + 8 + hdrl_size)
              if kind == b"LIST" and data[strl + 8:strl + 12] == b"strl"
              for kind2, at, _ in riff_chunks(data, strl + 12, strl + 8 + size) if kind2 == b"indx"]
    own = supers[1]
    assert struct.unpack("<I", data[own + 12:own + 16])[0] == 1, "the sound's super index lists more than one"
    struct.pack_into("<I", data, own + 12, 2)
    struct.pack_into("<QII", data, own + 8 + 24 + 16, own, 0, 0)
    with open(target, "wb") as f:
        f.write(data)


def spread_sound(source, target, each=48000):
    """A fragmented MP4 whose sound frames each last `each` (a second at 48
    kHz for 1024 samples) by its fragments' frame lengths, each fragment
    starting where those put it: its sound's stamps a second apart."""
    data = bytearray(open(source, "rb").read())
    start = 0
    for kind, _, body, end in boxes(data, 0, len(data)):
        for traf in (b for b in boxes(data, body, end) if kind == b"moof" and b[0] == b"traf"):
            inner = {b[0]: b[2] for b in boxes(data, traf[2], traf[3])}
            tfhd, tfdt, trun = inner[b"tfhd"], inner[b"tfdt"], inner[b"trun"]
            flags, track = struct.unpack(">II", data[tfhd:tfhd + 8])
            if track != 2:
                continue
            if flags & 0x08:
                struct.pack_into(">I", data, tfhd + 8 + (8 if flags & 0x01 else 0) + (4 if flags & 0x02 else 0),
                                 each)
            struct.pack_into(">Q" if data[tfdt] == 1 else ">I", data, tfdt + 4, start)
            flags, count = struct.unpack(">II", data[trun:trun + 8])
            first = trun + 8 + (4 if flags & 0x01 else 0) + (4 if flags & 0x04 else 0)
            width = 4 * bin(flags & 0xF00).count("1")
            for n in range(count if flags & 0x100 else 0):
                struct.pack_into(">I", data, first + n * width, each)
            start += count * each
    assert start, "no sound fragments"
    with open(path(target), "wb") as f:
        f.write(data)


def damaged_lengths():
    """Files of 4 s whose headers or indexes state what their frames cannot
    fill: an OpenDML AVI with one byte of its sound's index damaged (its
    first frame's size over 2 GB), one whose sound's super index lists
    itself, one whose sound's first index entry lost its place and size,
    an AVI whose picture rate is 25/131073
    (one byte of its stream header), and a fragmented MP4 whose sound frames
    are stamped a second apart. Each is listed and converted at 4 s."""
    marks = mark_list(ORDINARY_MARKS)
    avi = ["-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame", "-b:a", "128k", *STEREO]
    ffmpeg(*picture(4, ORDINARY_MARKS), *sound(4, ORDINARY_MARKS, 44100), *avi, path("odml_index.tmp.avi"))
    entries = opendml(path("odml_index.tmp.avi"), path("odml_index.avi"))
    os.remove(path("odml_index.tmp.avi"))
    super_loop(path("odml_index.avi"), entries, path("odml_super_loop.avi"))
    listed("odml_super_loop.avi", 4, "va", "shape", "mp4", marks,
           "MPEG-4 and MP3 AVI with an OpenDML index, read by it (its picture's index lists its sixth frame at the "
           "fifth's place), whose sound's super index lists itself after its standard index", mended=True)
    with open(path("odml_index.avi"), "r+b") as f:
        f.seek(entries[1] + 7)  # the top byte of the sound's first frame's size
        f.write(b"\x7f")
    listed("odml_index.avi", 4, "va", "shape", "mp4", marks,
           "MPEG-4 and MP3 AVI with an OpenDML index, its sound's first frame's size there 0x7f0001a1 for its own",
           mended=True)
    # The same whose super index points at a chunk no longer named as an
    # index: the demuxer reads its body all the same.
    data = bytearray(open(path("odml_index.avi"), "rb").read())
    data[entries[1] - 32:entries[1] - 28] = b"JUNK"
    open(path("odml_index_name.avi"), "wb").write(data)
    listed("odml_index_name.avi", 4, "va", "shape", "mp4", marks,
           "odml_index.avi whose sound's standard index is in a chunk named JUNK", mended=True)
    # A smaller one of MP3 at 24 kHz whose sound's first index entry lost its
    # size and its place at once: no chunk at its place tells its size, and
    # the frames after it would be stamped 20 hours on.
    ffmpeg(*picture(4, ORDINARY_MARKS), *sound(4, ORDINARY_MARKS, 24000), "-c:v", "mpeg4", "-q:v", "12",
           "-c:a", "libmp3lame", "-b:a", "64k", *STEREO, path("odml_lost_entry.tmp.avi"))
    entries = opendml(path("odml_lost_entry.tmp.avi"), path("odml_lost_entry.avi"))
    os.remove(path("odml_lost_entry.tmp.avi"))
    with open(path("odml_lost_entry.avi"), "r+b") as f:
        f.seek(entries[1])
        place = f.read(1)[0]
        f.seek(entries[1])
        f.write(bytes([place ^ 0x40]))  # the low byte of its place
        f.seek(entries[1] + 7)
        f.write(b"\x69")  # the top byte of its size
    listed("odml_lost_entry.avi", 4, "va", "shape", "mp4", marks,
           "MPEG-4 and MP3 (24 kHz) AVI with an OpenDML index, its sound's first entry's place and size damaged "
           "(the size's top byte 0x69): the frames after it stamped 20 hours on", mended=True)
    # Made at 25 fps, its flashes on that grid.
    flashes = (0.52, 2.0, 3.32)
    enable = "+".join(f"between(n\\,{round(t * 25)}\\,{round(t * 25) + 1})" for t in flashes)
    ffmpeg(*lavfi(f"color=c=0x202020:size=320x240:rate=25:duration=4,drawbox=c=white:t=fill:enable='{enable}'"),
           *sound(4, flashes, 44100), *avi, path("picture_rate.avi"))
    data = bytearray(open(path("picture_rate.avi"), "rb").read())
    strh = data.find(b"strh") + 8
    assert data[strh:strh + 4] == b"vids" and struct.unpack("<II", data[strh + 20:strh + 28]) == (1, 25)
    data[strh + 22] = 0x02  # the scale 1 becomes 131073
    with open(path("picture_rate.avi"), "wb") as f:
        f.write(data)
    listed("picture_rate.avi", 4, "va", "shape", "mp4", [(t, "v") for t in flashes] + mark_list(flashes, "a"),
           "MPEG-4 and MP3 AVI of 25 fps whose stream header says 25/131073 frames a second", mended=True)
    fragmented("spread_sound.tmp.mp4", 4, ORDINARY_MARKS)
    spread_sound(path("spread_sound.tmp.mp4"), "spread_sound.mp4")
    os.remove(path("spread_sound.tmp.mp4"))
    listed("spread_sound.mp4", 4, "va", "shape", "mp4", marks,
           "fragmented H.264 and AAC MP4 whose sound frames last a second each by its fragments' headers", mended=True)


def understated_sound():
    """Sound whose header says it ends before its samples do, its data chunk
    the file's last (a recorder stopped before it wrote its sizes): 60 s of
    CD-quality WAV and AIFF whose sizes say 30 s, read to the file's end; and
    sound whose last packet's length misleads, listed at what it decodes to:
    Musepack SV8, whose last packet of 64 frames holds fewer, and WMA Lossless
    and WMA Pro (crafted_sound.py), whose packets of 1.4 s ASF times only
    where each begins."""
    beeps = (5, 30, 58.5)
    for name, codec, big in (("understated.wav", "pcm_s16le", False), ("understated.aiff", "pcm_s16be", True)):
        ffmpeg(*sound(60, beeps, 44100), "-c:a", codec, *STEREO, path(name))
        data = bytearray(open(path(name), "rb").read())
        word = ">I" if big else "<I"
        chunk = data.find(b"SSND" if big else b"data")
        samples = struct.unpack(word, data[chunk + 4:chunk + 8])[0] - (8 if big else 0)
        struct.pack_into(word, data, chunk + 4, samples // 2 + (8 if big else 0))
        struct.pack_into(word, data, 4, chunk + 8 + samples // 2 + (8 if big else 0) - 8)
        if big:
            comm = data.find(b"COMM")
            struct.pack_into(">I", data, comm + 10, struct.unpack(">I", data[comm + 10:comm + 14])[0] // 2)
        open(path(name), "wb").write(data)
        listed(name, 60, "a", "shape", "mp4", mark_list(beeps, "a"),
               f"60 s of 16-bit 44.1 kHz stereo {name.split('.')[1].upper()} whose sizes say 30 s", lowered=True,
               mended=True)
    # Musepack frames hold 1,152 samples: 3.4 s of silence decodes to 131 of them.
    ffmpeg(*lavfi("anullsrc=r=44100:cl=stereo:d=3.4"), "-c:a", "pcm_s16le", path("decoded.tmp.wav"))
    run(["mpcenc", "--silent", "--overwrite", path("decoded.tmp.wav"), path("decoded.mpc")])
    os.remove(path("decoded.tmp.wav"))
    listed("decoded.mpc", 131 * 1152 / 44100, "a", "shape", "mp4", [],
           "3.4 s of silent Musepack SV8, its last packet of 64 frames holding 3")
    lossless_beeps = [at_frame(t) for t in (0.5, 2)]
    crafted_sound.write("wmalossless", path("decoded_lossless.wma"), 3.56, lossless_beeps)
    listed("decoded_lossless.wma", 3.56, "a", "shape", "mp4", [(t, "a") for t in lossless_beeps],
           "3.56 s of WMA Lossless in ASF, its last packet of 0.77 s timed where it begins")
    crafted_sound.write("wmapro", path("decoded_pro.wma"), 3.74)
    listed("decoded_pro.wma", 3.69, "a", "shape", "mp4", [],
           "3.74 s of silent WMA Pro in ASF (3.69 s as decoded), its last packet of 0.95 s timed where it begins")


# ---------------------------------------------------------------- the ordinary shapes

ORDINARY_MARKS = (0.5, 2, 3.3)
ORDINARY = [
    # name, kinds, picture size, sound rate, codec arguments, ffmpeg format (None: by name)
    ("plain.mp4", "va", "320x240", 48000, [*H264, *AAC], None),
    ("plain.mov", "va", "320x240", 48000, ["-c:v", "mpeg4", "-q:v", "5", "-c:a", "pcm_s16le"], None),
    ("plain.3gp", "va", "176x144", 22050, ["-c:v", "h263", *AAC], None),
    ("plain.avi", "va", "320x240", 44100, ["-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame", "-b:a", "128k"], None),
    ("plain.mkv", "va", "320x240", 48000, [*H264, *AC3], None),
    ("plain.webm", "va", "320x240", 48000, ["-c:v", "libvpx", "-b:v", "500k", "-c:a", "libopus"], None),
    ("plain.flv", "va", "320x240", 44100, ["-c:v", "flv1", "-b:v", "500k", "-c:a", "libmp3lame"], None),
    ("plain.ts", "va", "320x240", 48000, [*H264, *AAC], None),
    ("plain.m2ts", "va", "320x240", 48000, [*H264, *AC3, "-mpegts_m2ts_mode", "1"], "mpegts"),
    ("plain.mpg", "va", "320x240", 48000, [*MPEG2, *MP2], None),
    ("plain.dat", "va", "352x240", 44100, ["-target", "ntsc-vcd"], "vcd"),
    ("plain.vob", "va", "720x480", 48000, ["-target", "ntsc-dvd"], "vob"),
    ("plain.wmv", "va", "320x240", 44100, ["-c:v", "wmv2", "-b:v", "500k", "-c:a", "wmav2"], None),
    ("plain.asf", "va", "320x240", 44100, ["-c:v", "wmv1", "-b:v", "500k", "-c:a", "wmav1"], None),
    ("plain.ogv", "va", "320x240", 48000, ["-c:v", "libtheora", "-q:v", "6", "-c:a", "libvorbis"], None),
    ("plain.rm", "va", "320x240", 48000, ["-c:v", "rv10", "-b:v", "500k", *AC3], None),
    ("plain.dv", "va", "720x480", 48000, ["-c:v", "dvvideo", "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le"], "dv"),
    ("plain.h264", "v", "320x240", 0, H264, "h264"),
    ("plain.m2v", "v", "320x240", 0, MPEG2, "mpeg2video"),
    ("plain.mp3", "a", "", 44100, ["-c:a", "libmp3lame", "-b:a", "128k"], None),
    ("plain.wav", "a", "", 44100, ["-c:a", "pcm_s16le"], None),
    ("plain.m4a", "a", "", 44100, AAC, None),
    ("plain.ogg", "a", "", 44100, ["-c:a", "libvorbis"], None),
]


# AV1, 8-bit and 10-bit, in the containers that carry it, to every profile.
AV1_SOURCES = [
    ("av1.mp4", "va", "320x240", 48000, [*AV1, *AAC], None),
    ("av1_10bit.mp4", "va", "320x240", 48000, [*AV1_10BIT, *AAC], None),
    ("av1.mkv", "va", "320x240", 48000, [*AV1, *AC3], None),
    ("av1_10bit.mkv", "va", "320x240", 48000, [*AV1_10BIT, "-c:a", "libopus"], None),
    ("av1.webm", "va", "320x240", 48000, [*AV1, "-c:a", "libopus"], None),
    ("av1_10bit.webm", "va", "320x240", 48000, [*AV1_10BIT, "-c:a", "libopus"], None),
]


def ordinary(name, kinds, size, rate, codecs, container, outputs="mp4"):
    seconds = 4
    inputs = (picture(seconds, ORDINARY_MARKS, size) if "v" in kinds else []) + \
        (sound(seconds, ORDINARY_MARKS, rate) if "a" in kinds else [])
    stereo = STEREO if "a" in kinds else []
    ffmpeg(*inputs, *codecs, *stereo, "-shortest", *(["-f", container] if container else []), path(name))
    codec_names = run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", path(name)])
    listed(name, seconds, kinds, "ordinary", outputs, mark_list(ORDINARY_MARKS, kinds),
           f"{' and '.join(codec_names.decode().split())} in {name.split('.')[1].upper()}")


# ---------------------------------------------------------------- damaged files

def structure_offsets(data, kind):
    """Places where a byte says how the file is laid out or timed: packet
    and PES headers of a TS, pack and PES headers of a program stream, box
    headers and fragment headers of an MP4."""
    places = []
    if kind == "ts":
        for packet in range(0, len(data) - 188 + 1, 188):
            places += range(packet, packet + 4)
            if data[packet + 1] & 0x40:  # a payload starts here: its PES header follows
                places += range(packet + 4, packet + 24)
    elif kind == "ps":
        at = data.find(b"\x00\x00\x01")
        while at >= 0:
            places += range(at + 3, min(at + 24, len(data)))
            at = data.find(b"\x00\x00\x01", at + 3)
    else:
        def boxes(start, end):
            at = start
            while at + 8 <= end:
                size = struct.unpack(">I", data[at:at + 4])[0]
                kind_name = data[at + 4:at + 8]
                if size < 8 or at + size > end:
                    return
                places.extend(range(at, at + 8))
                if kind_name in (b"moov", b"trak", b"mdia", b"minf", b"stbl", b"mvex", b"moof", b"traf"):
                    boxes(at + 8, at + size)
                elif kind_name != b"mdat":
                    places.extend(range(at + 8, at + min(size, 40)))
                at += size
        boxes(0, len(data))
    return sorted(set(places))


def mutate(base, kind, seconds, rng):
    """MUTATIONS_PER_BASE copies of `base`, each with one byte changed: half
    at a place of the file's layout or timing, half anywhere."""
    data = open(path(base), "rb").read()
    structure = structure_offsets(data, kind)
    extension = os.path.splitext(base)[1]
    for n in range(MUTATIONS_PER_BASE):
        at = rng.choice(structure) if n % 2 == 0 else rng.randrange(len(data))
        value = (data[at] + rng.randrange(1, 256)) % 256
        name = f"mutated/{kind}_{n:03d}{extension}"
        with open(path(name), "wb") as f:
            f.write(data[:at] + bytes([value]) + data[at + 1:])
        listed(name, seconds, "va", "mutated", "mp4s", [],
               f"{base} with byte {at} changed from 0x{data[at]:02x} to 0x{value:02x}")


def tfhd_sound_duration(base, name):
    """The sound track's default sample duration in the second fragment's
    header multiplied by 17 (one byte): each of that fragment's sound frames
    would last 17 times as long."""
    data = bytearray(open(path(base), "rb").read())
    moof = data.find(b"moof", data.find(b"moof") + 4) - 4
    at = moof + 8
    while at < moof + struct.unpack(">I", data[moof:moof + 4])[0]:
        size = struct.unpack(">I", data[at:at + 4])[0]
        tfhd = at + 8
        flags = struct.unpack(">I", data[tfhd + 8:tfhd + 12])[0] & 0xFFFFFF
        track = struct.unpack(">I", data[tfhd + 12:tfhd + 16])[0]
        if data[at + 4:at + 8] == b"traf" and data[tfhd + 4:tfhd + 8] == b"tfhd" and track == 2 and flags & 0x08:
            duration = tfhd + 16 + (8 if flags & 0x01 else 0) + (4 if flags & 0x02 else 0)
            old = struct.unpack(">I", data[duration:duration + 4])[0]
            assert old == 1024, f"the sound's default sample duration is {old}"
            data[duration + 2] = 0x44  # 1024 (0x0400) becomes 17408 (0x4400)
            with open(path(name), "wb") as f:
                f.write(data)
            return f"{base} whose sound's default sample duration in the second fragment is 17408 for 1024"
        at += size
    raise RuntimeError(f"no sound track fragment header with a default duration in {base}")


def pts_field(data, at):
    """Where the PTS of the PES header at `at` lies (MPEG-2's header, or
    MPEG-1's of a plain program stream), or None."""
    if data[at + 6] & 0xC0 == 0x80:
        return at + 9 if data[at + 7] & 0x80 else None
    field = at + 6
    while data[field] == 0xFF:  # stuffing
        field += 1
    if data[field] & 0xC0 == 0x40:  # buffer size
        field += 2
    return field if data[field] & 0xE0 == 0x20 else None


def read_pts(b):
    return ((b[0] >> 1) & 7) << 30 | b[1] << 22 | (b[2] >> 1) << 15 | b[3] << 7 | b[4] >> 1


def bad_pts(base, name, seconds=3 * 3600, dts=False):
    """One picture PES header's PTS, in the middle of the file, set
    `seconds` on (three hours): one time stamp damaged; with `dts`, its
    decoding time stamp too, where it has one."""
    data = bytearray(open(path(base), "rb").read())
    at, field = len(data) // 2, None
    while field is None:
        at = data.find(b"\x00\x00\x01\xe0", at + 4)
        assert at >= 0, f"no picture PES header with a PTS in the second half of {base}"
        field = pts_field(data, at)
        # Marker bits: the start code was not a chance match in a payload.
        if field is not None and not (data[field] & data[field + 2] & data[field + 4] & 1):
            field = None
    fields = [field]
    if dts and data[at + 6] & 0xC0 == 0x80 and data[at + 7] & 0xC0 == 0xC0:
        fields.append(field + 5)
    old = read_pts(data[field:field + 5])
    for place in fields:
        stamp = (read_pts(data[place:place + 5]) + seconds * 90000) % (1 << 33)
        prefix = data[place] & 0xF0
        data[place:place + 5] = bytes([prefix | ((stamp >> 29) & 0x0E) | 1, (stamp >> 22) & 0xFF,
                                       ((stamp >> 14) & 0xFE) | 1, (stamp >> 7) & 0xFF, ((stamp << 1) & 0xFE) | 1])
        assert read_pts(data[place:place + 5]) == stamp
    pts = read_pts(data[field:field + 5])
    with open(path(name), "wb") as f:
        f.write(data)
    on = "three hours" if seconds == 3 * 3600 else f"{seconds} s"
    which = "PTS and DTS" if len(fields) > 1 else "PTS"
    return f"{base} whose picture PES at byte {at} has its {which} {on} on ({old / 90000:.3f} s to " \
           f"{pts / 90000:.3f} s)"


def damaged():
    """Small files whose streams change midway, and each with one byte
    changed at a few hundred places (a fixed seed), and three damaged on
    purpose."""
    bases = []
    # A TS whose codec changes midway: MPEG-2, then H.264.
    join("mutated/base.ts", [(2, [*picture(2, (1,)), *sound(2, (1,)), *MPEG2, *MP2, *STEREO, "-shortest"]),
                             (2, [*picture(2, (1,)), *sound(2, (1,)), *H264, *MP2, *STEREO, "-shortest"])],
         "mpegts", restart=False)
    bases.append(("mutated/base.ts", "ts"))
    # A program stream of two recordings whose clock starts again.
    odd_sources.joined(path("mutated/base.mpg"), container="mpeg", seconds=2)
    bases.append(("mutated/base.mpg", "ps"))
    # Two fragmented MP4 recordings joined.
    joined_fragments("mutated/base.mp4", 2, [(1,), (1,)], group="base")
    bases.append(("mutated/base.mp4", "mp4"))
    rng = random.Random(SEED)
    for base, kind in bases:
        mutate(base, kind, 4, rng)
    fragmented("mutated/fragments.mp4", 4, (1, 3))
    listed("mutated/tfhd_sound_duration.mp4", 4, "va", "mutated", "mp4s", [],
           tfhd_sound_duration("mutated/fragments.mp4", "mutated/tfhd_sound_duration.mp4"))
    os.remove(path("mutated/fragments.mp4"))
    for base, name in (("mutated/base.ts", "mutated/bad_pts.ts"), ("mutated/base.mpg", "mutated/bad_pts.mpg")):
        listed(name, 4, "va", "mutated", "mp4s", [], bad_pts(base, name))


def damaged_ac3():
    """A TS whose AC-3 sound has one frame with a broken sync word and one with
    a broken header: players skip the two frames, and so must a conversion."""
    name = "ac3_damaged_frames.ts"
    ffmpeg(*picture(4, (1, 3)), *sound(4, (1, 3)), *H264, *AC3, *STEREO, "-mpegts_start_pid", "0x100",
           path(name))
    data = bytearray(open(path(name), "rb").read())
    # The sound's packets (the second stream's PID), and the sync words that
    # begin its frames there.
    syncs = []
    for at in range(0, len(data) - 187, 188):
        if ((data[at + 1] & 0x1F) << 8 | data[at + 2]) != 0x101:
            continue
        syncs += [i for i in range(at + 4, at + 186) if data[i] == 0x0B and data[i + 1] == 0x77]
    assert len(syncs) > 100, f"{name}: {len(syncs)} sound frames found"
    data[syncs[len(syncs) // 2] + 1] ^= 0x01          # the sync word, near 2 s
    data[syncs[len(syncs) * 5 // 8] + 4] ^= 0xFF      # the rate and size code, near 2.5 s
    open(path(name), "wb").write(data)
    listed(name, 4, "va", "shape", "mp4,mp3", mark_list((1, 3)), "H.264 and AC-3 TS, two of its sound frames "
           "damaged (a sync word, a header)")


# The damaged streams of mutate_sources.py that made the encoder's table
# reader write past its buffer (its build under the address checker found
# them): each must be refused with a reason or listed at its length.
BOUNDS_CRASHED = [
    "hevc_byte004.ts", "hevc_byte014.ts", "hevc_byte018.ts", "hevc_sync0.ts", "hevc_sync1.ts", "hevc_sync2.ts",
    "hevc_cut1.ts", "hevc_cut2.ts", "hevc_cut3.ts", "hevc_joined0.ts", "hevc_joined1.ts", "h264_byte008.ts",
    "h264_byte014.ts", "h264_cut3.ts", "h264_ac3_stamps.m2ts", "changes_byte002.ts", "changes_byte012.ts",
    "changes_byte024.ts", "changes_byte026.ts", "changes_byte038.ts", "changes_sync0.ts", "changes_sync2.ts",
    "changes_sync3.ts", "changes_cut0.ts", "changes_cut2.ts", "changes_joined1.ts", "changes_stamps.m2ts",
]


def bounds():
    folder = path("mutated/bounds")
    os.makedirs(folder, exist_ok=True)
    for base in mutate_sources.BASES:
        data = open(mutate_sources.make_base(folder, base), "rb").read()
        for name, what, content, share in mutate_sources.mutations(data, base):
            if name not in BOUNDS_CRASHED:
                continue
            with open(path(f"mutated/{name}"), "wb") as f:
                f.write(content)
            listed(f"mutated/{name}", mutate_sources.base_seconds(base) * share, "va", "mutated", "mp4s", [],
                   f"{base} (mutate_sources.py) with {what}")
        os.remove(os.path.join(folder, base))
    os.rmdir(folder)


makers = [gaps, long_sound, short_sound, lambda: variable_rate("mpegts", "variable_rate.ts"),
          lambda: variable_rate("mpeg", "variable_rate.mpg"), vbr_mp3, wobbles, lambda: late_sound(9, 20),
          lambda: late_sound(5, 15), lambda: recordings_restarting(AC3, "restart_ac3.ts"),
          lambda: recordings_restarting(MP2, "restart_mp2.ts"),
          lambda: recordings_restarting(["-c:a", "ac3", "-b:a", "96k"], "restart_ac3_mono.ts", ["-ac", "1"]),
          codec_change, ps_step_back, short_header,
          lambda: joined_fragments("joined_fragments.mp4", 4, [(1, 3), (0.7, 2.7)]),
          lambda: joined_fragments("joined_fragments_three.mp4", 4, [(1, 3), (0.7, 2.7), (0.5, 3.2)]),
          later_part, lambda: later_part("later_part_300.mp4", 300), lambda: clock_jump("clock_jump.ts"),
          lambda: clock_jump("clock_jump.mp4", remux=True), damaged, damaged_ac3, real_sound, flat_movies,
          lone_leap, m2ts_shapes, bounds, damaged_lengths, understated_sound,
          lambda: fragmented_corpus.make(ffmpeg, path, lambda name, seconds, kinds, marks, what:
                                         listed(name, seconds, kinds, "shape", "mp4", marks, what)),
          lambda: fragmented_corpus.damaged(ffmpeg, path, lambda name, seconds, what:
                                            listed(name, seconds, "va", "mutated", "mp4s", [], what))]
makers += [lambda row=row: ordinary(*row) for row in ORDINARY]
makers += [lambda row=row: ordinary(*row, outputs=SHAPE_OUTPUTS) for row in AV1_SOURCES]
# The files of real size first: they take the longest.
makers = [lambda row=row: real_size(*row) for row in REAL_SIZE] + \
    [lambda row=row: real_size(*row, streamed=True) for row in STREAMED] + makers
with ThreadPoolExecutor(max_workers=4) as pool:
    for made in [pool.submit(maker) for maker in makers]:
        made.result()
# The list in a fixed order whatever order the makers ended in.
with open(path("cases.txt"), "w") as f:
    f.write("\n".join(sorted(cases, key=lambda line: (line.split("|")[3] != "shape", line))) + "\n")
