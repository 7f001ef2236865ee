#!/usr/bin/env python3
"""Makes the end-to-end tests' media with ffmpeg: short clips of different
kinds, files that are no video, and a video that no decoder reads.

usage: make_e2e_clips.py OUTDIR
"""
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "external", "encoderproxy",
                             "tests"))
import unreadable_files  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
# The AV1 encoder prints a banner of its own unless told to say only errors.
os.environ["SVT_LOG"] = "1"


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)


def lavfi(graph):
    return ["-f", "lavfi", "-i", graph]


def path(name):
    return os.path.join(out, name)


# H.264/AAC MP4, 2 s, 320x240.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=2"),
       *lavfi("sine=frequency=440:sample_rate=44100:duration=2"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a", "96k", "-shortest", path("clip_one.mp4"))
# MPEG-4 Part 2 / MP3 AVI, 3 s, 352x288.
ffmpeg(*lavfi("testsrc=size=352x288:rate=25:duration=3"),
       *lavfi("sine=frequency=660:sample_rate=44100:duration=3"),
       "-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame", "-b:a", "96k", "-shortest", path("clip_two.avi"))
# MPEG-2 program stream, 4 s, 320x240, no audio.
ffmpeg(*lavfi("mandelbrot=size=320x240:rate=25"), "-t", "4",
       "-c:v", "mpeg2video", "-b:v", "1M", "-f", "mpeg", path("clip_three.mpg"))
# Two longer clips for a conversion run: long enough for its progress to be seen.
ffmpeg(*lavfi("testsrc2=size=640x480:rate=25:duration=300"),
       *lavfi("sine=frequency=440:sample_rate=44100:duration=300"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a", "96k", "-shortest", path("run_a.mp4"))
# As long, with a small picture: a whole conversion of it costs little.
ffmpeg(*lavfi("testsrc2=size=160x120:rate=25:duration=300"),
       *lavfi("sine=frequency=440:sample_rate=44100:duration=300"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a", "64k", "-shortest", path("run_small.mp4"))
ffmpeg(*lavfi("testsrc=size=640x480:rate=25:duration=240"),
       *lavfi("sine=frequency=660:sample_rate=44100:duration=240"),
       "-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame", "-b:a", "96k", "-shortest", path("run_b.avi"))
# AV1 as phones and video sites write it: 8-bit with AAC in MP4, 10-bit with
# Opus in WebM, 6 s of 640x360 each.
ffmpeg(*lavfi("testsrc2=size=640x360:rate=30:duration=6"),
       *lavfi("sine=frequency=440:sample_rate=48000:duration=6"),
       "-c:v", "libsvtav1", "-preset", "12", "-c:a", "aac", "-b:a", "96k", "-shortest", path("av1_phone.mp4"))
ffmpeg(*lavfi("testsrc2=size=640x360:rate=30:duration=6"),
       *lavfi("sine=frequency=660:sample_rate=48000:duration=6"),
       "-c:v", "libsvtav1", "-preset", "12", "-pix_fmt", "yuv420p10le", "-c:a", "libopus", "-shortest",
       path("av1_site.webm"))
# AV1 of an odd size, as libaom and rav1e write it (SVT-AV1 takes only even
# sizes): 853x479, 2 s. (testsrc2 would round its size down to even.)
ffmpeg(*lavfi("testsrc=size=853x479:rate=25:duration=2"), "-c:v", "libaom-av1", "-cpu-used", "8",
       "-pix_fmt", "yuv420p", path("av1_odd_size.mkv"))
# Sound alone, 3 s.
ffmpeg(*lavfi("sine=frequency=880:sample_rate=44100:duration=3"), "-c:a", "libmp3lame", "-b:a", "96k",
       path("sound.mp3"))
# The preview player's clip: 16 s of a moving, colourful picture.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=16"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", path("preview_clip.mp4"))
# Two 120 s recordings joined in one transport stream, the second's clock
# 11.4 s past the first's end, and the same copied into an MP4 with its stamps.
for n, offset in enumerate((0, 131.4)):
    ffmpeg(*lavfi("testsrc=size=160x120:rate=25:duration=120"),
           *lavfi("sine=frequency=440:sample_rate=48000:duration=120"),
           "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-output_ts_offset", str(offset),
           "-f", "mpegts", path(f"jumped_part{n}.ts"))
with open(path("jumped_joined.ts"), "wb") as joined:
    for n in range(2):
        with open(path(f"jumped_part{n}.ts"), "rb") as part:
            joined.write(part.read())
        os.remove(path(f"jumped_part{n}.ts"))
ffmpeg("-copyts", "-i", path("jumped_joined.ts"), "-c", "copy", "-bsf:a", "aac_adtstoasc", path("jumped_joined.mp4"))
# Two 4 s recordings joined in one transport stream, the second stamped an
# hour later (as the case table's joined_hour.ts), for the preview.
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "external", "encoderproxy",
                             "tests"))
import odd_sources  # noqa: E402
odd_sources.joined(path("preview_joined.ts"), later_by=3600)
# Two undamaged recordings saved in fragments with no stated length, as the
# case table's: a live save of one fragment (10 s of picture, white at 1, 3, 5,
# 7 and 9 s, and 4 s of sound) and a screen recording at 1,000 ticks whose
# frame at 3 s is held 2 s (white at 1, 6 and 8 s).
import fragmented_corpus as fc  # noqa: E402
ffmpeg(*fc.picture(10, (1, 3, 5, 7, 9)), *fc.sound(4, (1, 3)), *fc.H264, "-g", "1000", "-keyint_min", "1000",
       "-sc_threshold", "0", *fc.AAC, *fc.LIVE, path("live_one_fragment.mp4"))
ffmpeg(*fc.picture(10, (1, 6, 8), "30000/1001"), *fc.sound(10, (1, 6, 8)), "-vf", "select='not(between(t,3,4.99))'",
       "-fps_mode", "vfr", *fc.H264, *fc.AAC, "-video_track_timescale", "1000", *fc.LIVE,
       path("screen_hold_1000.mp4"))
# Short clips for runs that pause, stop or lose a task midway: 50 frames a
# second of small pictures, which the tests convert to a large frame with one
# thread, so that each task lasts some seconds while the files stay small.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=50:duration=6"),
       *lavfi("sine=frequency=440:sample_rate=44100:duration=6"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a", "96k", "-shortest", path("busy_a.mp4"))
ffmpeg(*lavfi("testsrc=size=320x240:rate=50:duration=6"),
       *lavfi("sine=frequency=660:sample_rate=44100:duration=6"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a", "96k", "-shortest", path("busy_b.mp4"))
# A companion of clip_one.mp4 in the same format, for a combined output.
ffmpeg(*lavfi("smptebars=size=320x240:rate=25:duration=3"),
       *lavfi("sine=frequency=880:sample_rate=44100:duration=3"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a", "96k", "-shortest", path("short_a.mp4"))
# The movie editor's clip: 10 s of four quadrants of solid colours (top-left
# red, top-right green, bottom-left blue, bottom-right yellow) with the frame
# number moving in the bottom-right one, and a tone; and ffmpeg's own picture
# of it at 5 s, which the editor's still must match.
COUNTER_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
quadrants = ("color=c=black:s=640x480:r=25:d=10,"
             "drawbox=x=0:y=0:w=320:h=240:color=0xC83232@1:t=fill,"
             "drawbox=x=320:y=0:w=320:h=240:color=0x32B432@1:t=fill,"
             "drawbox=x=0:y=240:w=320:h=240:color=0x3250C8@1:t=fill,"
             "drawbox=x=320:y=240:w=320:h=240:color=0xD2C83C@1:t=fill,"
             "drawtext=fontfile=%s:text='%%{frame_num}':x=420+n/5:y=340:fontsize=48:fontcolor=black" % COUNTER_FONT)
ffmpeg(*lavfi(quadrants), *lavfi("sine=frequency=440:sample_rate=44100:duration=10"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a", "96k", "-shortest", path("quadrants.mp4"))
ffmpeg("-ss", "5", "-i", path("quadrants.mp4"), "-frames:v", "1", path("quadrants_5s.bmp"))
# A 3 s portrait clip for the editor, played to its end: blue below,
# green above for the first 2 s and red after (the still, at 1.5 s, is green).
ffmpeg(*lavfi("color=c=black:s=240x432:r=25:d=3,"
              "drawbox=x=0:y=0:w=240:h=216:color=0x32B432@1:t=fill:enable='lt(t,2)',"
              "drawbox=x=0:y=0:w=240:h=216:color=0xC83232@1:t=fill:enable='gte(t,2)',"
              "drawbox=x=0:y=216:w=240:h=216:color=0x3250C8@1:t=fill"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", path("portrait_3s.mp4"))
# Not a video at all: text, nothing, and an MP4 cut in half (its index is at
# the end, so no stream can be found).
with open(path("notes.mp4"), "w") as f:
    f.write("This is a text file with a video's name.\n" * 20)
# Empty, MIDI, a tracker module, bytes of no kind, AV1 (for a test without its
# decoder).
unreadable_files.write_all(out)
with open(path("clip_one.mp4"), "rb") as f:
    whole = f.read()
with open(path("truncated.mp4"), "wb") as f:
    f.write(whole[: len(whole) // 2])
# A video that no decoder reads: an AVI whose picture is marked with a code of
# no known kind.
ffmpeg(*lavfi("testsrc=size=320x240:rate=25:duration=2"), "-c:v", "mpeg4", "-vtag", "XVID", path("known.avi"))
with open(path("known.avi"), "rb") as f:
    known = f.read()
with open(path("nodecoder.avi"), "wb") as f:
    f.write(known.replace(b"XVID", b"QZQZ"))
os.remove(path("known.avi"))
# A grainy picture, 8 s: enough detail that an encoder spends the bit rate it
# is given, so a converted file's rate shows the rate asked for.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=8"),
       *lavfi("anoisesrc=sample_rate=44100:duration=8:amplitude=0.5"),
       "-vf", "noise=alls=15:allf=t+u", "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a", "128k", "-shortest", path("noise.mp4"))
# A long, tiny clip whose DVD estimate is a round figure: 6,581 s at the DVD
# profile's 6,000 + 224 kbit/s is 5,000 MB. One picture a second, no sound.
ffmpeg(*lavfi("color=c=blue:size=64x48:rate=1"), "-t", "6581", "-c:v", "mpeg4", "-q:v", "31", path("long_dvd.mp4"))
# The media information dialog's files: two sound tracks of different tones,
# rates, channels and languages; and three pictures of different sizes and
# rates without sound. ffprobe's view of both goes to media_facts.txt, one
# "file:key=value" a line, for the test to compare the dialog with.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=3"),
       *lavfi("sine=frequency=600:sample_rate=44100:duration=3"),
       *lavfi("sine=frequency=1500:sample_rate=48000:duration=3"),
       "-map", "0:v", "-map", "1:a", "-map", "2:a",
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-b:a:0", "128k", "-b:a:1", "64k", "-ac:a:0", "2", "-ac:a:1", "1",
       "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=deu", "-shortest", path("two_tracks.mp4"))
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=2"),
       *lavfi("smptebars=size=160x120:rate=15:duration=2"),
       *lavfi("mandelbrot=size=176x144:rate=10"),
       "-map", "0:v", "-map", "1:v", "-map", "2:v", "-t", "2",
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", path("three_videos.mp4"))


def facts(name):
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", path(name)],
        capture_output=True, text=True, check=True)
    info = json.loads(probe.stdout)
    lines = []
    fmt = info["format"]
    lines.append(f"{name}:size={fmt['size']}")
    lines.append(f"{name}:duration={fmt['duration']}")
    lines.append(f"{name}:bit_rate={fmt.get('bit_rate', '')}")
    counts = {"video": 0, "audio": 0}
    for st in info["streams"]:
        kind = st["codec_type"]
        if kind not in counts:
            continue
        key = f"{name}:{kind}{counts[kind]}"
        counts[kind] += 1
        lines.append(f"{key}:codec={st['codec_name']}")
        if kind == "video":
            num, den = st["avg_frame_rate"].split("/")
            lines.append(f"{key}:width={st['width']}")
            lines.append(f"{key}:height={st['height']}")
            lines.append(f"{key}:frame_rate={int(num) / int(den):.3f}")
        else:
            lines.append(f"{key}:sample_rate={st['sample_rate']}")
            lines.append(f"{key}:channels={st['channels']}")
            lines.append(f"{key}:language={st.get('tags', {}).get('language', '')}")
        lines.append(f"{key}:bit_rate={st.get('bit_rate', '')}")
    lines.append(f"{name}:videos={counts['video']}")
    lines.append(f"{name}:audios={counts['audio']}")
    return lines


with open(path("media_facts.txt"), "w") as f:
    f.write("\n".join(facts("two_tracks.mp4") + facts("three_videos.mp4")) + "\n")
with open(path("stamp.txt"), "w") as f:
    f.write("ok\n")
