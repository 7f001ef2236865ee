#!/usr/bin/env python3
"""Makes the three videos that the help's pictures show in the program's list,
with ffmpeg, into OUT_DIR:

  make_help_clips.py OUT_DIR

Holiday.mp4 (5 min, H.264 and mono AAC), Concert.avi (4 min, MPEG-4 and MP3)
and Garden.mpg (4 s, MPEG-2 program stream). The long ones carry two pictures
a second: cheap to make, while the program still converts them at the
profile's frame rate, so a run of all three is caught with the short one done
and the long ones under way. A stamp file is written last.
"""
import os
import subprocess
import sys


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True, timeout=300)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def path(name):
        return os.path.join(out, name)

    # Silence encodes in a fraction of the time a tone takes.
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=640x480:rate=2:duration=300",
           "-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "300",
           "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
           "-c:a", "aac", "-b:a", "48k", path("Holiday.mp4"))
    ffmpeg("-f", "lavfi", "-i", "testsrc=size=640x480:rate=2:duration=240",
           "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "240",
           "-c:v", "mpeg4", "-q:v", "5", "-c:a", "libmp3lame", "-b:a", "64k", path("Concert.avi"))
    ffmpeg("-f", "lavfi", "-i", "mandelbrot=size=320x240:rate=25", "-f", "lavfi", "-i",
           "anullsrc=r=48000:cl=stereo", "-t", "4",
           "-c:v", "mpeg2video", "-b:v", "1M", "-c:a", "mp2", "-b:a", "128k", "-f", "mpeg", path("Garden.mpg"))
    with open(path("stamp.txt"), "w", encoding="utf-8") as stamp:
        stamp.write("Holiday.mp4 Concert.avi Garden.mpg\n")


if __name__ == "__main__":
    main()
