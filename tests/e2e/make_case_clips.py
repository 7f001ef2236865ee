#!/usr/bin/env python3
"""Makes the files of the case-table runs (cases_tests.cpp) with ffmpeg: the
shapes people have that the everyday-shapes list leaves out (other codecs and
containers, odd sizes and frame rates, several languages, half a second and a
minute, sound alone). Writes shapes.txt in the everyday-shapes list's form,
"<name>|<seconds>|<what it is>", so that check_shape_outputs.py reads both.

usage: make_case_clips.py OUTDIR
"""
import os
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
listed = []


def clip(name, seconds, what, *args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args, os.path.join(out, name)], check=True)
    listed.append(f"{name}|{seconds}|{what}")


def picture(size, rate, seconds, source="testsrc2"):
    return ["-f", "lavfi", "-i", f"{source}=size={size}:rate={rate}:duration={seconds}"]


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

with open(os.path.join(out, "shapes.txt"), "w") as f:
    f.write("\n".join(listed) + "\n")
