#!/usr/bin/env python3
"""Reads the output of the media information run: the file converted after
the dialog chose a sound track must carry that track's tone and not the
other's.

usage: check_media_info_outputs.py LISTFILE
Each line of LISTFILE: <Windows path of the output>|<tone Hz>|<absent tone Hz>
"""
import math
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from output_lists import read_list, unix_path  # noqa: E402

RATE = 44100


def tone_level(samples, freq):
    """Amplitude of a sine of `freq` in the samples (Goertzel)."""
    k = 2 * math.cos(2 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2 * math.sqrt(max(power, 0.0)) / len(samples)


def main():
    try:
        lines = read_list(sys.argv[1])
    except OSError as e:
        print(f"no list of outputs ({e}): did the media information run pass?")
        return 1
    if not lines:
        print("the list of outputs is empty")
        return 1
    failures = 0
    for line in lines:
        path, tone, absent = line.rsplit("|", 2)
        # One second from half a second in, mono, as 16-bit samples.
        decoded = subprocess.run(
            ["ffmpeg", "-v", "error", "-ss", "0.5", "-t", "1", "-i", unix_path(path), "-vn", "-ac", "1",
             "-ar", str(RATE), "-f", "s16le", "-"], capture_output=True, timeout=120)
        if decoded.returncode != 0 or len(decoded.stdout) < RATE:
            print(f"FAIL {path}: no sound could be read: {decoded.stderr.decode(errors='replace').strip()}")
            failures += 1
            continue
        count = len(decoded.stdout) // 2
        samples = [s / 32768.0 for s in struct.unpack(f"<{count}h", decoded.stdout[: count * 2])]
        wanted = tone_level(samples, float(tone))
        other = tone_level(samples, float(absent))
        ok = wanted > 0.05 and wanted > 10 * other
        print(f"{'ok  ' if ok else 'FAIL'} {path}: {tone} Hz at {wanted:.3f}, {absent} Hz at {other:.3f}")
        failures += 0 if ok else 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
