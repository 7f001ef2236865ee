#!/usr/bin/env python3
"""Reads the outputs of the end-to-end conversion run with ffprobe: each file
named in the list the run wrote must be a media file with a video stream and
the duration of its source, and where the source's picture flashes white,
the output's flashes at the same times and nowhere else.

usage: check_convert_outputs.py LISTFILE...
Each line of a LISTFILE: <Windows path of the output>|<expected seconds>
[|<the source's flashes in seconds, comma-separated>]
"""
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "external", "encoderproxy",
                             "tests"))
from media_marks import check_marks, read_output  # noqa: E402
from output_lists import read_list, unix_path  # noqa: E402


def main():
    failures = 0
    lines = []
    for name in sys.argv[1:]:
        try:
            listed = read_list(name)
        except OSError as e:
            print(f"no list of outputs ({e}): did the conversion run pass?")
            failures += 1
            continue
        if not listed:
            print(f"the list of outputs {name} is empty")
            failures += 1
        lines += listed
    for line in lines:
        path, seconds, *flashes = line.split("|")
        expected = float(seconds)
        probe = subprocess.run(
            ["ffprobe", "-v", "error", "-show_entries", "format=duration:stream=codec_type",
             "-of", "default=noprint_wrappers=1", unix_path(path)],
            capture_output=True, text=True, timeout=60)
        if probe.returncode != 0:
            print(f"FAIL {path}: ffprobe cannot read it: {probe.stderr.strip()}")
            failures += 1
            continue
        values = dict()
        kinds = []
        for entry in probe.stdout.splitlines():
            key, _, value = entry.partition("=")
            if key == "codec_type":
                kinds.append(value)
            else:
                values[key] = value
        duration = float(values.get("duration", "nan"))
        ok = "video" in kinds and abs(duration - expected) <= 0.5
        print(f"{'ok  ' if ok else 'FAIL'} {path}: streams {kinds}, {duration:.2f} s (source {expected:.2f} s)")
        failures += 0 if ok else 1
        if flashes:
            spans, found, _ = read_output(unix_path(path), {"video"})
            wanted = [(float(t), "v") for t in flashes[0].split(",")]
            zero = spans.get("video", (0.0, 0.0))[0]
            _, problems = check_marks(zero, wanted, {"v": found})
            for problem in problems:
                print(f"FAIL {path}: {problem}")
            print(f"{'ok  ' if not problems else 'FAIL'} {path}: flashes at "
                  f"{', '.join(f'{t - zero:.2f}' for t in found)} s (source {flashes[0]} s)")
            failures += 1 if problems else 0
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
