#!/usr/bin/env python3
"""Makes the files of the everyday-shapes runs with ffmpeg: the kinds of file
people feed a converter (a silent video, a phone's portrait clip, pictures of
4:3, 16:9 and non-square pixels with a square drawn on them, a 5.1 source with
one tone per channel, an interlaced broadcast recording with two languages,
other codecs and containers, odd sizes and frame rates, very short files).
Writes shapes.txt: one line per file, "<name>|<seconds>|<what it is>".

usage: make_shape_clips.py OUTDIR
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from clip_pictures import square_picture  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
listed = []


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)


def lavfi(graph):
    return ["-f", "lavfi", "-i", graph]


def path(name):
    return os.path.join(out, name)


def clip(name, seconds, what, *args):
    ffmpeg(*args, path(name))
    listed.append(f"{name}|{seconds}|{what}")


def tone(seconds, rate=44100, freq=440):
    return lavfi(f"sine=frequency={freq}:sample_rate={rate}:duration={seconds}")


# A video without a sound track.
clip("silent.mp4", 3, "H.264 video without sound",
     *lavfi("testsrc2=size=320x240:rate=25:duration=3"), "-c:v", "libx264", "-preset", "veryfast",
     "-pix_fmt", "yuv420p")

# A phone's portrait clip: stored as a 640x360 picture turned a quarter, with
# the turn in the display matrix. Shown upright it is yellow above cyan.
upright = path("upright.mp4")
ffmpeg(*lavfi("color=c=yellow:size=360x320:rate=30:duration=3"),
       *lavfi("color=c=cyan:size=360x320:rate=30:duration=3"),
       *tone(3, 48000), "-filter_complex", "[0:v][1:v]vstack,transpose=clock[v]", "-map", "[v]", "-map", "2:a",
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", upright)
clip("phone_portrait.mp4", 3, "portrait phone clip (turned a quarter by its display matrix)",
     "-i", upright, "-c", "copy", "-metadata:s:v:0", "rotate=90")
os.remove(upright)
# As a player shows it: yellow on top. (The sign of the turn is checked here,
# so that the tests compare with what ffmpeg itself shows.)
shown = subprocess.run(["ffmpeg", "-v", "error", "-i", path("phone_portrait.mp4"), "-frames:v", "1",
                        "-vf", "scale=2:2:flags=area", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                       check=True, capture_output=True).stdout
if not (shown[0] > 150 and shown[2] < 100 and shown[6] < 100 and shown[8] > 150):
    sys.exit(f"the portrait clip does not show yellow above cyan: {list(shown)}")

# The square at three pixel shapes: square pixels at 4:3 and 16:9, and a PAL
# widescreen MPEG-2 picture of 64:45 pixels (a DVD recording).
clip("square_4x3.mp4", 3, "4:3 picture of square pixels",
     *lavfi(square_picture(640, 480, 1, 1, "red")), *tone(3), "-c:v", "libx264", "-preset", "veryfast",
     "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest")
clip("square_16x9.mp4", 3, "16:9 picture of square pixels",
     *lavfi(square_picture(854, 480, 1, 1, "lime")), *tone(3), "-c:v", "libx264", "-preset", "veryfast",
     "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest")
clip("square_anamorphic.mpg", 3, "16:9 MPEG-2 of 64:45 pixels (720x576)",
     *lavfi(square_picture(720, 576, 64, 45, "blue")), *tone(3, 48000), "-c:v", "mpeg2video", "-b:v", "4M",
     "-aspect", "16:9", "-c:a", "mp2", "-shortest", "-f", "dvd")

# 5.1 sound, one tone per channel, all at one level: front left 300 Hz,
# front right 400, centre 500, LFE 60, surrounds 700 and 800.
channels = [("FL", 300), ("FR", 400), ("FC", 500), ("LFE", 60), ("BL", 700), ("BR", 800)]
inputs = []
for _, freq in channels:
    inputs += lavfi(f"sine=frequency={freq}:sample_rate=48000:duration=3")
join = "".join(f"[{i + 1}:a]" for i in range(len(channels)))
clip("surround51.mkv", 3, "5.1 AC-3 sound, one tone per channel",
     *lavfi("testsrc2=size=320x240:rate=25:duration=3"), *inputs,
     "-filter_complex", f"{join}join=inputs=6:channel_layout=5.1:map="
     + "|".join(f"{i}.0-{name}" for i, (name, _) in enumerate(channels)) + ",volume=0.25[a]",
     "-map", "0:v", "-map", "[a]", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
     "-c:a", "ac3", "-b:a", "448k")

# An interlaced broadcast recording: MPEG-2 1920x1080, 25 frames a second of
# two fields each taken at its own moment (a white bar that jumps 200 pixels
# from one field to the next), in a transport stream with 5.1 AC-3 in German
# and stereo MP2 in English.
clip("broadcast_1080i.ts", 3, "interlaced MPEG-2 1080i TS, AC-3 5.1 (deu) and MP2 (eng)",
     *lavfi("color=c=black:size=1920x1080:rate=50:duration=3"), *lavfi("color=c=white:size=40x1080:rate=50"),
     *lavfi("sine=frequency=500:sample_rate=48000:duration=3"), *tone(3, 48000, 1000),
     "-filter_complex", "[0:v][1:v]overlay=x='mod(t*10000\\,1880)':y=0:shortest=1,"
     "tinterlace=mode=interleave_top,setfield=tff[v];[2:a]pan=5.1|FC=c0[s]",
     "-map", "[v]", "-map", "[s]", "-map", "3:a",
     "-c:v", "mpeg2video", "-b:v", "8M", "-flags", "+ilme+ildct", "-top", "1",
     "-c:a:0", "ac3", "-b:a:0", "384k", "-c:a:1", "mp2", "-b:a:1", "192k", "-ac:a:1", "2",
     "-metadata:s:a:0", "language=deu", "-metadata:s:a:1", "language=eng", "-f", "mpegts")

# A recording across a change of programme: 2 s of 720x576 16:9 with stereo
# sound, then 2 s of 1920x1080 with 5.1, in one transport stream (the second
# half's time stamps go on from the first's).
halves = []
for n, (size, layout, offset) in enumerate([("720x576", "stereo", 0), ("1920x1080", "5.1", 2)]):
    half = path(f"half{n}.ts")
    ffmpeg(*lavfi(f"testsrc2=size={size}:rate=25:duration=2"),
           *lavfi("sine=frequency=440:sample_rate=48000:duration=2"), "-filter_complex",
           f"[1:a]pan={layout}|c0=c0|c1=c0[a]", "-map", "0:v", "-map", "[a]", "-aspect", "16:9",
           "-c:v", "mpeg2video", "-b:v", "6M", "-c:a", "ac3", "-output_ts_offset", str(offset), "-f", "mpegts", half)
    halves.append(half)
with open(path("programme_change.ts"), "wb") as joined:
    for half in halves:
        with open(half, "rb") as f:
            joined.write(f.read())
        os.remove(half)
listed.append("programme_change.ts|4|MPEG-2 TS that changes from 720x576 stereo to 1080 lines 5.1 midway")

# A PAL camcorder's DV: interlaced, bottom field first, 16:15 pixels.
clip("camcorder_dv.avi", 3, "DV 720x576 interlaced with PCM",
     *lavfi("testsrc=size=720x576:rate=25:duration=3,setsar=16/15"), *tone(3, 48000), "-c:v", "dvvideo",
     "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-shortest")

# Other codecs and containers, with odd sizes and frame rates.
clip("vp9_odd.webm", 3, "VP9 321x241 at 23.976 fps with Opus",
     *lavfi("testsrc2=size=321x241:rate=24000/1001:duration=3"), *tone(3, 48000), "-c:v", "libvpx-vp9",
     "-deadline", "realtime", "-cpu-used", "8", "-b:v", "300k", "-c:a", "libopus", "-shortest")
clip("hevc_5994.mkv", 3, "HEVC 426x240 at 59.94 fps with Vorbis",
     *lavfi("testsrc2=size=426x240:rate=60000/1001:duration=3"), *tone(3), "-c:v", "libx265", "-preset",
     "ultrafast", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p", "-c:a", "libvorbis", "-shortest")
clip("screen_vfr.mkv", 3.7, "screen recording of variable frame rate (H.264 4:4:4)",
     *lavfi("testsrc2=size=800x600:rate=30:duration=4"), "-vf",
     "select='lt(mod(n\\,30)\\,8)+eq(mod(n\\,30)\\,20)'", "-fps_mode", "vfr", "-c:v", "libx264", "-preset",
     "veryfast", "-pix_fmt", "yuv444p")
clip("old_wmv.wmv", 3, "WMV2 with WMA",
     *lavfi("testsrc=size=320x240:rate=15:duration=3"), *tone(3, 22050), "-c:v", "wmv2", "-b:v", "500k",
     "-c:a", "wmav2", "-shortest")
clip("flash.flv", 3, "FLV1 (Sorenson) with MP3 at 12 fps",
     *lavfi("testsrc=size=400x300:rate=12:duration=3"), *tone(3, 22050), "-c:v", "flv1", "-c:a",
     "libmp3lame", "-shortest")
clip("mobile.3gp", 3, "H.263 176x144 with AAC mono 8 kHz",
     *lavfi("testsrc=size=176x144:rate=15:duration=3"), *tone(3, 8000), "-c:v", "h263", "-c:a", "aac",
     "-ac", "1", "-shortest")
clip("tall_120fps.mov", 2, "ProRes 240x720 at 120 fps with PCM",
     *lavfi("testsrc2=size=240x720:rate=120:duration=2"), *tone(2, 48000), "-c:v", "prores_ks", "-profile:v",
     "0", "-c:a", "pcm_s16le", "-shortest")

# Very short files: a fifth of a second, and one picture.
clip("blink.avi", 0.2, "MJPEG and PCM, 0.2 s",
     *lavfi("testsrc=size=320x240:rate=25:duration=0.2"), *tone(0.2), "-c:v", "mjpeg", "-q:v", "5",
     "-c:a", "pcm_s16le", "-shortest")
clip("one_frame.mp4", 0.04, "one H.264 picture",
     *lavfi("testsrc2=size=320x240:rate=25"), "-frames:v", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p")

with open(path("shapes.txt"), "w") as f:
    f.write("\n".join(listed) + "\n")
