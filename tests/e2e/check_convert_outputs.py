#!/usr/bin/env python3
"""Reads the outputs of the end-to-end conversion run with ffprobe: each file
named in the list the run wrote must be a media file with a video stream and
the duration of its source.

usage: check_convert_outputs.py LISTFILE...
Each line of a LISTFILE: <Windows path of the output>|<expected seconds>
"""
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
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
        path, seconds = line.rsplit("|", 1)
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
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
