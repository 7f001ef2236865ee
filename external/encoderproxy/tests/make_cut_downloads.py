#!/usr/bin/env python3
"""Makes downloads of sound that stopped, larger than the encoder reads whole,
whose headers state the whole: 100 min of 128 kbit/s MP3 with an Info frame
(ten minutes encoded, copied ten times) cut at 70 %, 67 MB, and 8 min of CD
AIFF cut at 80 %, 68 MB; and the opposite, a recording whose header says less
than it holds: 400 s of CD WAV, 70.6 MB, whose RIFF and data sizes say 200 s,
as a recorder stopped before it wrote them leaves them. Writes held.txt,
"<name>|<seconds its sound holds>" a line. Run through keep_clips.py, which
keeps them once per machine.

usage: make_cut_downloads.py OUTDIR
"""
import os
import struct
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def path(name):
    return os.path.join(out, name)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)


def tone(seconds):
    return ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=44100:duration={seconds}", "-ac", "2"]


def held_seconds(name):
    """What a file's sound packets add up to."""
    result = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                             "packet=duration_time", "-of", "csv=p=0", path(name)],
                            capture_output=True, text=True, check=True)
    times = (line.split(",")[0] for line in result.stdout.split())
    return round(sum(float(t) for t in times if t not in ("", "N/A")), 3)


def cut_off(whole, name, share):
    """The first `share` of a file, as a download that stopped leaves it."""
    with open(path(whole), "rb") as f:
        data = f.read()
    with open(path(name), "wb") as f:
        f.write(data[: int(len(data) * share)])
    os.remove(path(whole))
    return held_seconds(name)


ffmpeg(*tone(600), "-c:a", "libmp3lame", "-b:a", "128k", path("ten_minutes.mp3"))
ffmpeg("-stream_loop", "9", "-i", path("ten_minutes.mp3"), "-c", "copy", path("long_whole.mp3"))
os.remove(path("ten_minutes.mp3"))
ffmpeg(*tone(480), "-c:a", "pcm_s16be", path("cd_whole.aiff"))
held = [("cut_long.mp3", cut_off("long_whole.mp3", "cut_long.mp3", 0.7)),
        ("cut_cd.aiff", cut_off("cd_whole.aiff", "cut_cd.aiff", 0.8))]
ffmpeg(*tone(400), "-c:a", "pcm_s16le", path("understated.wav"))
with open(path("understated.wav"), "r+b") as f:
    data = f.read()
    at = data.find(b"data")
    half = struct.unpack("<I", data[at + 4:at + 8])[0] // 2
    f.seek(4)
    f.write(struct.pack("<I", at + 8 + half - 8))
    f.seek(at + 4)
    f.write(struct.pack("<I", half))
held.append(("understated.wav", 400.0))
with open(path("held.txt"), "w") as f:
    f.write("".join(f"{name}|{seconds}\n" for name, seconds in held))
