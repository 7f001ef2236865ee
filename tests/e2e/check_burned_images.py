#!/usr/bin/env python3
"""Reads the images the burn dialog made: each must hold the DVD folder it was
burned from, in DVD-Video order, with the label typed (check_image.py does
the reading: isoinfo, xorriso, 7z, udfinfo and lsdvd).

usage: check_burned_images.py CHECK_IMAGE LISTFILE...
Each line of a LISTFILE: <Windows path of the image>|<Windows path of the folder>|<label>
"""
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from output_lists import read_list, unix_path  # noqa: E402


def main():
    check_image = sys.argv[1]
    lines = []
    failures = 0
    for listfile in sys.argv[2:]:
        try:
            lines += read_list(listfile)
        except OSError as e:
            print(f"no list of images ({e}): did its run pass?")
            failures += 1
    for line in lines:
        image, folder, label = line.split("|")
        run = subprocess.run([sys.executable, check_image, "--image", unix_path(image), "--folder",
                              unix_path(folder).rstrip("/"), "--dvd", "--label", label],
                             capture_output=True, text=True, timeout=300)
        print(run.stdout.strip())
        if run.returncode != 0:
            print(f"FAIL {image}: {run.stderr.strip()}")
            failures += 1
    return 1 if failures or not lines else 0


if __name__ == "__main__":
    sys.exit(main())
