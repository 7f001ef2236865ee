#!/usr/bin/env python3
"""Makes the encoder tests' clips with ffmpeg and writes what ffprobe says of
them into probe-expected.txt, which the Windows test program compares with the
encoder's probe replies (it may not start ffprobe itself), and ffmpeg's tone
mapping of the HDR clips as bitmaps that it reads in their place.

Given the profile folder, it also lists the shipped profiles' current values
in profiles.txt, one line per profile: "<file name>|<format>|<ext>|<video codec>|<size>|<frame rate>|
<aspect>|<audio codec>|<audio bit rate>|<sample rate>|<channels>".

usage: make_clips.py OUTDIR [PROFILE_FOLDER]
"""
import glob
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # nothing written into the source tree
import odd_sources  # noqa: E402
import stream_changes  # noqa: E402
import tone_mapping  # noqa: E402
import unreadable_files  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)


def lavfi(graph):
    return ["-f", "lavfi", "-i", graph]


def path(name):
    return os.path.join(out, name)


# H.264/AAC MP4, 4 s, 320x240 at 25 fps, a 440 Hz tone.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=4"),
       *lavfi("sine=frequency=440:sample_rate=44100:duration=4"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "aac", "-ac", "2", "-b:a", "128k", "-shortest", path("h264_aac.mp4"))

# MPEG-2 program stream, 4 s: red for 2 s, then blue, so a picture tells its time.
ffmpeg(*lavfi("color=c=red:size=352x288:rate=25:duration=2"),
       *lavfi("color=c=blue:size=352x288:rate=25:duration=2"),
       *lavfi("sine=frequency=660:sample_rate=48000:duration=4"),
       "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map", "2:a",
       "-c:v", "mpeg2video", "-b:v", "2M", "-c:a", "mp2", "-b:a", "192k", "-f", "mpeg", path("mpeg2.mpg"))

# Two audio streams of different tones: 440 Hz first, 1000 Hz second.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=4"),
       *lavfi("sine=frequency=440:sample_rate=44100:duration=4"),
       *lavfi("sine=frequency=1000:sample_rate=44100:duration=4"),
       "-map", "0:v", "-map", "1:a", "-map", "2:a",
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
       path("twotone.mp4"))

# Red on the left half, blue on the right, 2 s: shows a crop.
ffmpeg(*lavfi("color=c=red:size=160x240:rate=25:duration=2"),
       *lavfi("color=c=blue:size=160x240:rate=25:duration=2"),
       "-filter_complex", "[0:v][1:v]hstack[v]", "-map", "[v]", "-c:v", "libx264", "-preset", "veryfast",
       "-pix_fmt", "yuv420p", path("halves.mp4"))

# Video only, MPEG-4 in AVI, 3 s.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=3"), "-an", "-c:v", "mpeg4", "-q:v", "4",
       path("videoonly.avi"))

# A longer clip for stopping, pausing and killing a running task.
ffmpeg(*lavfi("testsrc2=size=640x360:rate=25:duration=30"),
       *lavfi("sine=frequency=440:sample_rate=44100:duration=30"),
       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
       "-shortest", path("long.mp4"))

# A large transport stream (46 MB, under the size read whole): its time line
# is read packet by packet before the first frame converts, long enough for a
# Stop to land in the reading. Intra pictures of noise make it large quickly.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=50:duration=8,noise=alls=40:allf=t"),
       *lavfi("sine=frequency=440:sample_rate=48000:duration=8"),
       "-c:v", "mpeg2video", "-q:v", "1", "-qmin", "1", "-g", "1", "-c:a", "mp2", "-b:a", "192k",
       "-f", "mpegts", path("large.ts"))

# Sound without a picture: 3 s of 880 Hz, mono PCM.
ffmpeg(*lavfi("sine=frequency=880:sample_rate=44100:duration=3"), "-c:a", "pcm_s16le", "-ac", "1",
       path("tone.wav"))

# A cut-off MP4 (its index is at the end, so nothing can be read) and text
# posing as a video.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=4"), "-c:v", "libx264", "-preset", "veryfast",
       "-pix_fmt", "yuv420p", path("whole.mp4"))
with open(path("whole.mp4"), "rb") as f:
    data = f.read()
with open(path("truncated.mp4"), "wb") as f:
    f.write(data[: len(data) // 2])
os.remove(path("whole.mp4"))
with open(path("notvideo.avi"), "w") as f:
    f.write("This is a plain text file, not a video.\n" * 20)
# Files of the kinds the probe names when it refuses one.
unreadable_files.write_all(out)
# Media that no decoder reads: an AVI whose picture is marked with a code of
# no known kind.
ffmpeg(*lavfi("testsrc=size=320x240:rate=25:duration=2"), "-c:v", "mpeg4", "-vtag", "XVID", path("known.avi"))
with open(path("known.avi"), "rb") as f:
    data = f.read()
with open(path("nodecoder.avi"), "wb") as f:
    f.write(data.replace(b"XVID", b"QZQZ"))
os.remove(path("known.avi"))

# A phone's portrait clip: a 640x360 picture turned a quarter by the display
# matrix; shown upright it is yellow above cyan.
ffmpeg(*lavfi("color=c=yellow:size=360x320:rate=30:duration=2"), *lavfi("color=c=cyan:size=360x320:rate=30:duration=2"),
       "-filter_complex", "[0:v][1:v]vstack,transpose=clock[v]", "-map", "[v]", "-c:v", "libx264",
       "-preset", "veryfast", "-pix_fmt", "yuv420p", path("upright.mp4"))
ffmpeg("-i", path("upright.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", path("portrait.mp4"))
os.remove(path("upright.mp4"))

# 5.1 sound, one tone per channel at one level: front left 300 Hz, front
# right 400, centre 500, LFE 60, surrounds 700 and 800.
tones = [("FL", 300), ("FR", 400), ("FC", 500), ("LFE", 60), ("SL", 700), ("SR", 800)]
inputs = []
for _, freq in tones:
    inputs += lavfi(f"sine=frequency={freq}:sample_rate=48000:duration=3")
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=3"), *inputs, "-filter_complex",
       "".join(f"[{i + 1}:a]" for i in range(6)) + "join=inputs=6:channel_layout=5.1(side):map="
       + "|".join(f"{i}.0-{name}" for i, (name, _) in enumerate(tones)) + ",volume=0.25[a]",
       "-map", "0:v", "-map", "[a]", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
       "-c:a", "ac3", "-b:a", "448k", path("surround51.mkv"))

# Wide pixels: a red 16:9 DVD picture, 720x480 of 32:27 pixels.
ffmpeg(*lavfi("color=c=red:size=720x480:rate=25:duration=2"), "-vf", "setsar=32/27", "-c:v", "libx264",
       "-preset", "veryfast", "-pix_fmt", "yuv420p", path("wide_pixels.mp4"))

# A phone's H.263 clip: its stream's pixels are 12:11 (the standard QCIF
# shape), while its 3GP file says 1:1.
ffmpeg(*lavfi("testsrc=size=176x144:rate=15:duration=2"), "-c:v", "h263", path("phone_h263.3gp"))

# HDR as cameras and phones record it: 10-bit HEVC in BT.2020, PQ and HLG,
# SDR white placed at 1,000 cd/m2.
for name, transfer in (("hdr_pq.mp4", "smpte2084"), ("hdr_hlg.mp4", "arib-std-b67")):
    ffmpeg(*lavfi("smptehdbars=size=640x360:rate=25:duration=1"), "-vf",
           f"zscale=tin=709:min=709:pin=709:rin=tv:t={transfer}:m=2020_ncl:p=2020:r=tv:npl=1000,format=yuv420p10le",
           "-c:v", "libx265", "-preset", "medium", "-x265-params", "log-level=error", "-color_primaries", "bt2020",
           "-color_trc", transfer, "-colorspace", "bt2020nc", "-tag:v", "hvc1", path(name))

# ffmpeg's tone mapping of their picture at 0.5 s, which the still grab and
# the preview are measured against.
for name in ("hdr_pq", "hdr_hlg"):
    tone_mapping.write_reference(path(name + ".mp4"), path(name + "_tonemapped.bmp"))

# An HD picture in BT.709, as cameras record it, of one colour that BT.601's
# matrix would show more than 10 levels off: RGB 200,60,40.
ffmpeg(*lavfi("color=c=0xC83C28:size=1280x720:rate=25:duration=1"), "-vf",
       "format=rgb24,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "libx264", "-preset",
       "veryfast", "-crf", "10", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
       path("hd_bt709.mp4"))

# 7.1 sound loud enough to clip when mixed down unscaled: a 1 kHz tone at
# -6 dBFS in every channel (the sine source's own level is -18 dBFS), lossless,
# 3 s.
ffmpeg(*lavfi("sine=frequency=1000:sample_rate=48000:duration=3"), "-af",
       "volume=12dB,pan=7.1|" + "|".join(f"c{i}=c0" for i in range(8)), "-c:a", "flac", path("loud71.mkv"))

# A download that did not finish: a 6 s MP4 written with its index first (as
# for streaming), cut off halfway; its header still states 6 s.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=6"), *lavfi("sine=frequency=440:sample_rate=48000:duration=6"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart",
       "-shortest", path("whole_download.mp4"))
with open(path("whole_download.mp4"), "rb") as f:
    data = f.read()
with open(path("cut_download.mp4"), "wb") as f:
    f.write(data[: len(data) // 2])
os.remove(path("whole_download.mp4"))

# A QuickTime movie whose picture and sound start at 1.5 s (edit lists): it
# states 7.5 s, counted from the movie's zero, for 6 s of pictures and sound.
ffmpeg(*lavfi("testsrc2=size=320x240:rate=25:duration=6"), *lavfi("sine=frequency=440:sample_rate=48000:duration=6"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
       path("on_time.mp4"))
ffmpeg("-itsoffset", "1.5", "-i", path("on_time.mp4"), "-c", "copy", path("late_start.mov"))
os.remove(path("on_time.mp4"))

# Files whose sound layout, picture shape or interlacing changes midway,
# pieces encoded one by one and joined, a screen recorder's fragmented MP4.
stream_changes.make(out)

# Downloads of sound that stopped, larger than is read whole (made once per
# machine and kept, make_cut_downloads.py), with the seconds each holds.
here = os.path.dirname(os.path.abspath(__file__))
subprocess.run([sys.executable, os.path.join(here, "keep_clips.py"), path("cut_downloads"),
                os.path.join(here, "make_cut_downloads.py")], check=True)
cut_downloads = []
with open(path("cut_downloads/held.txt")) as f:
    for line in f.read().split():
        name, seconds = line.split("|")
        if os.path.exists(path(name)):
            os.remove(path(name))
        os.link(path("cut_downloads/" + name), path(name))
        cut_downloads.append((name, float(seconds)))
# Sources whose clock or stated length is not what their frames hold, with
# the seconds each holds, for the probe's and the conversion's tests:
# "<name>|<seconds>" in odd-sources.txt.
odd = [
    ("joined_restart.ts", odd_sources.joined(path("joined_restart.ts"))),
    ("joined_hour.ts", odd_sources.joined(path("joined_hour.ts"), later_by=3600)),
    ("joined_restart.mpg", odd_sources.joined(path("joined_restart.mpg"), container="mpeg")),
    ("huge_header.avi", odd_sources.huge_header_avi(path("huge_header.avi"))),
    ("slow_rate.avi", odd_sources.slow_rate_avi(path("slow_rate.avi"))),
    ("live.webm", odd_sources.live_webm(path("live.webm"))),
    # Half an hour of picture whose sound ends after 5 s.
    ("short_sound.mp4", odd_sources.short_sound(path("short_sound.mp4"), 1800, 5)),
] + cut_downloads
with open(path("odd-sources.txt"), "w") as f:
    f.write("".join(f"{name}|{seconds}\n" for name, seconds in odd))
# Two recordings of 15 s joined, the second an hour later: long enough that a
# still or a seek late in it passes over pictures it need not decode.
odd_sources.joined(path("joined_long.ts"), later_by=3600, seconds=15)
# Two recordings of 4 s at 25 pictures a second copied into one MP4, the
# second stamped 600 s later: an output that keeps the source's rate keeps 25.
odd_sources.later_part_mp4(path("later_part.mp4"))
# 10 s of picture with 14 s of sound: a DVD title holds all of the sound.
odd_sources.short_sound(path("sound_outlasts.mp4"), 10, 14, size="320x240", rate=25)
# 1 s of picture with five minutes of sound: joined to another, its last
# picture is held until its sound ends.
odd_sources.short_sound(path("held_picture.mp4"), 1, 301, size="64x48", rate=25)
# Parts of combined outputs (440 Hz and a moving picture) whose reading says
# less than they hold or whose streams end apart, and the part after them
# (red, 880 Hz): where the red and the higher tone start, each part's join is.
odd_sources.understated_avi(path("understated.avi"))
odd_sources.short_sound(path("picture_outlasts.mp4"), 2, 1.2, size="320x240", rate=25)
odd_sources.short_sound(path("sound_outlasts_short.mp4"), 1.6, 2, size="320x240", rate=25)
ffmpeg(*lavfi("color=c=red:size=320x240:rate=25:duration=2"), *lavfi("sine=frequency=880:duration=2"),
       "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", path("red_880.mp4"))
# Pictures listed for 2 s, of which 1.2 s decode, and 1 s of sound.
odd_sources.damaged_tail_mp4(path("damaged_tail.mp4"))
odd_sources.damaged_tail_mp4(path("damaged_tail_silent.mp4"), sound_seconds=None)
# A fragment a frame, one fragment's count of frames damaged to 67 million.
odd_sources.run_count_mp4(path("run_count.mp4"))
# A recording across a change of programme, not cut into stretches (its
# codecs stay): 2 s of 720x576 with stereo, then 2 s of 1280x720 with 5.1,
# the second's stamps going on from the first's. Reading it through changes
# what an opening learnt of its streams.
with open(path("programme_change.ts"), "wb") as joined:
    for n, (size, layout) in enumerate((("720x576", "stereo"), ("1280x720", "5.1"))):
        half = path(f"programme_half{n}.ts")
        ffmpeg(*lavfi(f"testsrc2=size={size}:rate=25:duration=2"),
               *lavfi("sine=frequency=440:sample_rate=48000:duration=2"), "-filter_complex",
               f"[1:a]pan={layout}|c0=c0|c1=c0[a]", "-map", "0:v", "-map", "[a]", "-c:v", "mpeg2video",
               "-b:v", "3M", "-c:a", "ac3", "-output_ts_offset", str(2 * n), "-f", "mpegts", half)
        with open(half, "rb") as f:
            joined.write(f.read())
        os.remove(half)
# The joined recordings' pictures 2 s into each part (testsrc2, then testsrc),
# which stills of the joined files at 2 s and at 6 s show, and the second's at
# 12 s, which a still of joined_long.ts at 27 s shows.
for source, second in (("testsrc2", 2), ("testsrc", 2), ("testsrc", 12)):
    ffmpeg(*lavfi(f"{source}=size=320x240:rate=25:duration=15"), "-ss", str(second), "-frames:v", "1", "-pix_fmt",
           "bgr24", path(f"joined_part_{source}_{second}s.bmp"))

# Subtitles for the subtitle test.
with open(path("subs.srt"), "w") as f:
    f.write("1\n00:00:00,000 --> 00:00:04,000\nWWWWWWWW\n")


def probe(name):
    result = subprocess.run(["ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json", path(name)],
                            check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def rate(text):
    num, den = text.split("/")
    return float(num) / float(den) if float(den) else 0.0


lines = []
for name in ["h264_aac.mp4", "mpeg2.mpg", "twotone.mp4", "videoonly.avi", "long.mp4"]:
    info = probe(name)
    fmt = info["format"]
    streams = info["streams"]
    video = [s for s in streams if s["codec_type"] == "video"][0]
    audio = [s for s in streams if s["codec_type"] == "audio"]
    sar = video.get("sample_aspect_ratio", "1:1")
    sar_num, sar_den = (int(x) for x in sar.split(":")) if sar != "0:1" else (1, 1)
    aspect = video["width"] * sar_num / (video["height"] * sar_den)
    lines.append(f"clip {name}")
    lines.append(f"duration {float(fmt['duration']):.6f}")
    lines.append(f"start {float(fmt.get('start_time', 0)):.6f}")
    lines.append(f"bitrate {int(fmt.get('bit_rate', 0))}")
    lines.append(f"size {int(fmt['size'])}")
    lines.append(f"width {video['width']}")
    lines.append(f"height {video['height']}")
    lines.append(f"fps {rate(video['avg_frame_rate']) or rate(video['r_frame_rate']):.6f}")
    lines.append(f"aspect {aspect:.6f}")
    lines.append(f"video_codec {video['codec_name']}")
    lines.append(f"audio_count {len(audio)}")
    lines.append("audio_ids " + " ".join(str(s["index"]) for s in audio))
    lines.append("audio_codec " + (audio[0]["codec_name"] if audio else "-"))
    lines.append("audio_rates " + " ".join(str(s["sample_rate"]) for s in audio))
    lines.append("audio_channels " + " ".join(str(s["channels"]) for s in audio))
    lines.append("end")
with open(path("probe-expected.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")

# The shipped profiles' current values, for the test that converts with each.
rows = []
for name in sorted(glob.glob(os.path.join(sys.argv[2], "*", "*.xml"))) if len(sys.argv) > 2 else []:
    root = ElementTree.parse(name).getroot()
    fmt = root.find("format")
    parameters = root.find("parameters")

    def current(section, tag):
        node = parameters.find(f"{section}/{tag}")
        return node.get("value", "") if node is not None else ""

    rows.append("|".join([os.path.basename(name), fmt.get("format", ""), fmt.get("ext", ""),
                          current("video", "codec"), current("video", "size"), current("video", "framerate"),
                          current("audio", "aspectrate"), current("audio", "codec"), current("audio", "bitrate"),
                          current("audio", "samplerate"), current("audio", "channel")]))
if rows:
    with open(path("profiles.txt"), "w") as f:
        f.write("\n".join(rows) + "\n")
