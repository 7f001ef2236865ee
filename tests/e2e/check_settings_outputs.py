#!/usr/bin/env python3
"""Reads the files the output settings runs made with ffprobe: each must hold
what the dialog set.

usage: check_settings_outputs.py LISTFILE...
Each line: <Windows path>|<key>=<value>;... with the keys width, height, fps,
vbitrate and abitrate (bits a second, within 10%), rate, channels, and any
other key a tag of the file.
"""
import json
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from output_lists import read_list, unix_path  # noqa: E402


def probe(path):
    run = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path],
                         capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise ValueError(run.stderr.strip())
    return json.loads(run.stdout)


def fraction(text):
    num, _, den = text.partition("/")
    return float(num) / float(den or 1)


def stream_bitrate(stream, info):
    if stream.get("bit_rate"):
        return float(stream["bit_rate"])
    # Containers that keep no per-stream rate: the stream's bytes over its time.
    return None


def check(path, expectations):
    info = probe(unix_path(path))
    video = next((s for s in info["streams"] if s["codec_type"] == "video"), None)
    audio = next((s for s in info["streams"] if s["codec_type"] == "audio"), None)
    tags = {k.lower(): v for k, v in info["format"].get("tags", {}).items()}
    problems = []
    for item in expectations.split(";"):
        key, _, want = item.partition("=")
        if key in ("width", "height", "fps", "vbitrate") and video is None:
            problems.append(f"no video stream for {key}")
            continue
        if key in ("abitrate", "rate", "channels") and audio is None:
            problems.append(f"no audio stream for {key}")
            continue
        if key in ("width", "height"):
            got = video.get(key)
            ok = str(got) == want
        elif key == "fps":
            got = fraction(video.get("avg_frame_rate", "0/1"))
            ok = abs(got - float(want)) < 0.05
        elif key in ("vbitrate", "abitrate"):
            got = stream_bitrate(video if key == "vbitrate" else audio, info)
            ok = got is not None and abs(got - float(want)) <= 0.1 * float(want)
        elif key == "rate":
            got = audio.get("sample_rate")
            ok = str(got) == want
        elif key == "channels":
            got = audio.get("channels")
            ok = str(got) == want
        else:
            got = tags.get(key)
            ok = got == want
        if not ok:
            problems.append(f"{key}: {got!r} instead of {want!r}")
    return problems


def main():
    failures = 0
    lines = []
    for name in sys.argv[1:]:
        try:
            lines += read_list(name)
        except OSError as e:
            print(f"no list of outputs ({e}): did the run pass?")
            failures += 1
    for line in lines:
        path, expectations = line.split("|", 1)
        try:
            problems = check(path, expectations)
        except ValueError as e:
            problems = [f"ffprobe cannot read it: {e}"]
        if problems:
            failures += 1
            print(f"FAIL {path}: " + "; ".join(problems))
        else:
            print(f"ok   {path}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
