#!/usr/bin/env python3
"""Reads the DVD folders and burned images of the end-to-end DVD runs with
lsdvd: each must hold the expected titles, in order, of about the expected
lengths, with one chapter per started five minutes; an image that must not
exist must be absent.

usage: check_dvd_outputs.py LISTFILE...
Each line of a LISTFILE: <kind>|<Windows path>|<seconds of each title, comma-separated>
kind: folder (a DVD folder holding VIDEO_TS), image (an ISO image), noimage (must not exist).
"""
import ast
import math
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from output_lists import read_list, unix_path  # noqa: E402

TOLERANCE = 0.75  # seconds: the encoder ends on a whole frame and GOP


def read_dvd(path):
    run = subprocess.run(["lsdvd", "-c", "-Oy", path], capture_output=True, text=True, timeout=120)
    text = run.stdout
    start = text.find("{")
    if run.returncode != 0 or start < 0:
        raise RuntimeError(f"lsdvd cannot read it (exit {run.returncode}): {run.stderr.strip()[-400:]}")
    if "CHECK_VALUE failed" in run.stderr:
        raise RuntimeError(f"libdvdread found a bad value: {run.stderr.strip()[-400:]}")
    return ast.literal_eval(text[start:])


def check(kind, path, expected):
    local = unix_path(path)
    if kind == "noimage":
        return [] if not os.path.exists(local) else [f"{path} exists"]
    if not os.path.exists(local):
        return [f"{path} does not exist"]
    try:
        dvd = read_dvd(local)
    except (RuntimeError, ValueError, SyntaxError, subprocess.TimeoutExpired) as e:
        return [f"{path}: {e}"]
    problems = []
    tracks = dvd.get("track", [])
    lengths = [t.get("length", 0.0) for t in tracks]
    if len(tracks) != len(expected):
        problems.append(f"{path}: {len(tracks)} titles {lengths}, expected {len(expected)} {expected}")
        return problems
    for i, (track, seconds) in enumerate(zip(tracks, expected), start=1):
        if abs(track["length"] - seconds) > TOLERANCE:
            problems.append(f"{path}: title {i} lasts {track['length']:.3f} s, expected about {seconds} s")
        chapters = len(track.get("chapter", []))
        want = max(1, math.ceil(seconds / 300.0))
        if chapters != want:
            problems.append(f"{path}: title {i} has {chapters} chapters, expected {want}")
    return problems


def main():
    failures = 0
    checked = 0
    for list_file in sys.argv[1:]:
        try:
            lines = read_list(list_file)
        except OSError as e:
            print(f"FAIL no list {list_file} ({e}): did the DVD run pass?")
            failures += 1
            continue
        for line in lines:
            kind, path, seconds = line.split("|")
            expected = [float(s) for s in seconds.split(",") if s]
            problems = check(kind, path, expected)
            checked += 1
            for p in problems:
                print("FAIL", p)
            if not problems:
                print("ok", kind, path)
            failures += 1 if problems else 0
    print(f"{checked} outputs read, {failures} with problems")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
