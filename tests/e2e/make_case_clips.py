#!/usr/bin/env python3
"""Makes the files of the case-table runs (cases_tests.cpp) with ffmpeg: the
shapes people have that the everyday-shapes list leaves out (other codecs and
containers, odd sizes and frame rates, several languages, half a second and a
minute, sound alone, pixels that are not square, HDR, loud and quiet surround
sound, a download cut short, a movie whose tracks start late, recordings
joined with their clocks jumping, a header that claims far more than it
holds, a live recording that states no length, a picture whose sound ends
early, a path longer than MAX_PATH, and the files whose streams change or
jump midway of the encoder tests' stream_changes.py). Writes
shapes.txt in the everyday-shapes list's form, "<name>|<seconds>|<what it
is>" (a name may hold folders, with "/"), so that check_shape_outputs.py
reads both.

usage: make_case_clips.py OUTDIR
"""
import json
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from clip_pictures import square_picture  # noqa: E402
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "external", "encoderproxy",
                             "tests"))
import odd_sources  # noqa: E402
import stream_changes  # noqa: E402

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
listed = []


def clip(name, seconds, what, *args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args, os.path.join(out, name)], check=True)
    listed.append(f"{name}|{seconds}|{what}")


def lavfi(graph):
    return ["-f", "lavfi", "-i", graph]


def picture(size, rate, seconds, source="testsrc2"):
    return lavfi(f"{source}=size={size}:rate={rate}:duration={seconds}")


def tone(seconds, rate=48000, freq=440):
    return ["-f", "lavfi", "-i", f"sine=frequency={freq}:sample_rate={rate}:duration={seconds}"]


H264 = ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"]

clip("mpeg4.avi", 3, "MPEG-4 Part 2 640x480 with MP3 in AVI",
     *picture("640x480", 25, 3, "testsrc"), *tone(3, 44100), "-c:v", "mpeg4", "-q:v", "5",
     "-c:a", "libmp3lame", "-b:a", "128k", "-shortest")
clip("odd_853x481.mkv", 3, "H.264 4:4:4 853x481 (odd sides) with AAC",
     *picture("853x481", 25, 3, "testsrc"), *tone(3), "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv444p",
     "-c:a", "aac", "-shortest")
clip("rate_50.mp4", 3, "H.264 1280x720 at 50 fps with AAC",
     *picture("1280x720", 50, 3), *tone(3), *H264, "-c:a", "aac", "-shortest")
clip("rate_12.mp4", 3, "H.264 320x240 at 12 fps with AAC",
     *picture("320x240", 12, 3), *tone(3), *H264, "-c:a", "aac", "-shortest")
clip("ntsc_4x3_dv.avi", 3, "DV NTSC 720x480 4:3 (10:11 pixels) at 29.97 fps, interlaced",
     *picture("720x480", "30000/1001", 3, "testsrc"), *tone(3), "-vf", "setsar=10/11", "-c:v", "dvvideo",
     "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le", "-shortest")
clip("languages.mkv", 3, "H.264 with three sound tracks (eng, deu, fra)",
     *picture("320x240", 25, 3), *tone(3, 48000, 440), *tone(3, 48000, 550), *tone(3, 48000, 660),
     "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:a", *H264, "-c:a", "aac",
     "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=deu", "-metadata:s:a:2", "language=fra")
clip("mpeg2_sd.ts", 3, "MPEG-2 720x576 4:3 with MP2 in a transport stream",
     *picture("720x576", 25, 3), *tone(3), "-c:v", "mpeg2video", "-b:v", "4M", "-aspect", "4:3",
     "-c:a", "mp2", "-f", "mpegts")
clip("mjpeg.mov", 3, "MJPEG 640x360 with PCM in QuickTime",
     *picture("640x360", 30, 3), *tone(3), "-c:v", "mjpeg", "-q:v", "4", "-pix_fmt", "yuvj420p",
     "-c:a", "pcm_s16le", "-shortest")
clip("asf_wmv.asf", 3, "WMV1 with WMA in ASF",
     *picture("320x240", 25, 3, "testsrc"), *tone(3, 44100), "-c:v", "wmv1", "-b:v", "500k",
     "-c:a", "wmav1", "-shortest")
clip("half_second.mp4", 0.5, "H.264 with AAC, 0.5 s",
     *picture("320x240", 25, 0.5), *tone(0.5), *H264, "-c:a", "aac", "-shortest")
clip("minute.mp4", 60, "H.264 320x240 with AAC, 60 s",
     *picture("320x240", 25, 60), *tone(60), *H264, "-c:a", "aac", "-shortest")
clip("sound_only.mp3", 3, "MP3 sound alone", *tone(3, 44100), "-c:a", "libmp3lame", "-b:a", "128k")
clip("sound_only.wav", 3, "PCM WAV sound alone", *tone(3, 44100), "-c:a", "pcm_s16le")

# Pixels that are not square, each picture with a square drawn to show square
# (check_shape_outputs.py measures it): a 16:9 camcorder's 1440x1080, a 16:9
# DVD's VOB, and a phone's H.263 whose stream says 12:11 while its 3GP file
# says 1:1 (the encoder writes plain QCIF, whose pixels are 12:11).
clip("hdv_1440x1080.mp4", 3, "H.264 1440x1080 of 4:3 pixels (a 16:9 camcorder's) with AAC",
     *lavfi(square_picture(1440, 1080, 4, 3, "red")), *tone(3), *H264, "-c:a", "aac", "-shortest")
clip("dvd_16x9.vob", 3, "MPEG-2 720x480 16:9 (32:27 pixels) with AC-3, a DVD's VOB",
     *lavfi(square_picture(720, 480, 32, 27, "lime", rate="30000/1001")), *tone(3),
     "-target", "ntsc-dvd", "-aspect", "16:9", "-shortest")
clip("phone_h263.3gp", 3, "H.263 176x144 of 12:11 pixels in a 3GP that says 1:1, with AAC",
     *lavfi(square_picture(176, 144, 12, 11, "blue", rate=15) + ",setsar=1"), *tone(3, 16000),
     "-c:v", "h263", "-c:a", "aac", "-ac", "1", "-shortest")
# HDR as cameras and phones record it: 10-bit HEVC in BT.2020 with the PQ and
# the HLG transfer, SDR white placed at 1,000 cd/m2.
for name, transfer in (("hdr_pq.mp4", "smpte2084"), ("hdr_hlg.mp4", "arib-std-b67")):
    clip(name, 3, f"HEVC 10-bit 1280x720 BT.2020 {transfer.upper()} (HDR) with AAC",
         *picture("1280x720", 25, 3, "smptehdbars"), *tone(3), "-vf",
         f"zscale=tin=709:min=709:pin=709:rin=tv:t={transfer}:m=2020_ncl:p=2020:r=tv:npl=1000,format=yuv420p10le",
         "-c:v", "libx265", "-preset", "fast", "-x265-params", "log-level=error", "-color_primaries", "bt2020",
         "-color_trc", transfer, "-colorspace", "bt2020nc", "-tag:v", "hvc1", "-c:a", "aac", "-shortest")


def every_channel(layout, count, db):
    """A 1 kHz tone in every channel of the layout at `db` dBFS (the sine
    source's own level is -18 dBFS)."""
    return ["-af", f"volume={db + 18}dB,pan={layout}|" + "|".join(f"c{i}=c0" for i in range(count))]


# Surround sound with the same tone in every channel, quiet and loud: mixed
# down unscaled, the loud ones pass full scale.
for level, db in (("quiet", -21), ("loud", -6)):
    clip(f"surround51_{level}.mkv", 3, f"H.264 with AC-3 5.1, one tone at {db} dBFS in every channel",
         *picture("320x240", 25, 3), *tone(3, 48000, 1000), *every_channel("5.1", 6, db), *H264,
         "-c:a", "ac3", "-b:a", "448k", "-shortest")
    clip(f"surround71_{level}.mkv", 3, f"H.264 with AAC 7.1, one tone at {db} dBFS in every channel",
         *picture("320x240", 25, 3), *tone(3, 48000, 1000), *every_channel("7.1", 8, db), *H264,
         "-c:a", "aac", "-b:a", "512k", "-shortest")


def frames_end(path):
    """Where the file's decoded pictures and sound end, the later of the two,
    in seconds from the first decoded frame."""
    text = subprocess.run(["ffprobe", "-v", "quiet", "-show_entries",
                           "frame=best_effort_timestamp_time,pkt_duration_time", "-of", "json", path],
                          check=True, capture_output=True, text=True).stdout
    spans = [(float(f["best_effort_timestamp_time"]), float(f.get("pkt_duration_time", 0)))
             for f in json.loads(text)["frames"] if "best_effort_timestamp_time" in f]
    return max(at + length for at, length in spans) - min(at for at, _ in spans)


# A download that did not finish: a 6 s MP4 written with its index first (as
# for streaming), cut off halfway. Its header still states 6 s; what can be
# decoded is listed.
whole = os.path.join(out, "whole_download.mp4")
subprocess.run(["ffmpeg", "-v", "error", "-y", *picture("640x360", 25, 6), *tone(6), *H264, "-c:a", "aac",
                "-movflags", "+faststart", "-shortest", whole], check=True)
with open(whole, "rb") as f:
    data = f.read()
os.remove(whole)
with open(os.path.join(out, "cut_download.mp4"), "wb") as f:
    f.write(data[: len(data) // 2])
listed.append(f"cut_download.mp4|{frames_end(os.path.join(out, 'cut_download.mp4')):.2f}|"
              "MP4 (index first) of 6 s cut off halfway, as a download that did not finish")

# A QuickTime movie whose picture and sound start at 1.5 s (edit lists): it
# states 7.5 s from the movie's zero for 6 s of frames.
on_time = os.path.join(out, "on_time.mp4")
subprocess.run(["ffmpeg", "-v", "error", "-y", *picture("320x240", 25, 6), *tone(6), *H264, "-c:a", "aac",
                "-shortest", on_time], check=True)
clip("late_start.mov", 6, "QuickTime movie whose picture and sound start at 1.5 s (edit lists)",
     "-itsoffset", "1.5", "-i", on_time, "-c", "copy")
os.remove(on_time)

# Streams that change or jump inside the file: recordings joined by copying
# one after the other (the second's clock starts again, or runs an hour on),
# a header that claims 2^31 frames for one second, a live recording that
# states no length, a picture whose sound ends long before it.
odd = [
    ("joined_restart.ts", odd_sources.joined(os.path.join(out, "joined_restart.ts")),
     "two 4 s MPEG-2 recordings joined in one transport stream, the second's clock starting again"),
    ("joined_hour.ts", odd_sources.joined(os.path.join(out, "joined_hour.ts"), later_by=3600),
     "two 4 s MPEG-2 recordings joined in one transport stream, the second stamped an hour later"),
    ("joined_restart.mpg", odd_sources.joined(os.path.join(out, "joined_restart.mpg"), container="mpeg"),
     "two 4 s MPEG-2 recordings joined in one program stream, the second's clock starting again"),
    ("huge_header.avi", odd_sources.huge_header_avi(os.path.join(out, "huge_header.avi")),
     "MPEG-4 AVI of 1 s whose header states 2^31 frames"),
    ("live_recording.webm", odd_sources.live_webm(os.path.join(out, "live_recording.webm")),
     "VP8 and Opus WebM of 6 s written as it recorded: no length, no index"),
    ("sound_ends_early.mp4", odd_sources.short_sound(os.path.join(out, "sound_ends_early.mp4"), 60, 5, "320x240", 25),
     "H.264 320x240 of 60 s whose sound ends after 5 s"),
]
listed += [f"{name}|{seconds:g}|{what}" for name, seconds, what in odd]

# A path longer than MAX_PATH: a clip four folders of 60 characters deep.
deep = "long_path/" + "/".join(letter * 60 for letter in "abcd")
os.makedirs(os.path.join(out, deep), exist_ok=True)
clip(f"{deep}/holiday clip.mp4", 3, "H.264 with AAC whose path is longer than MAX_PATH",
     *picture("320x240", 25, 3), *tone(3), *H264, "-c:a", "aac", "-shortest")

# A sound layout, a picture shape or interlacing that changes midway, pieces
# encoded one by one and joined, a screen recorder's fragmented MP4.
listed += [f"{name}|{seconds:g}|{what}" for name, seconds, what in stream_changes.make(out)]

with open(os.path.join(out, "shapes.txt"), "w") as f:
    f.write("\n".join(listed) + "\n")
