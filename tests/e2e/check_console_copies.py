#!/usr/bin/env python3
"""Compares the files the console file dialog copied with their sources, byte
for byte, with cmp.

usage: check_console_copies.py LISTFILE
Each line of LISTFILE: <Windows path of the source>|<Windows path of the copy>
"""
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
from output_lists import read_list, unix_path  # noqa: E402


def main():
    try:
        pairs = read_list(sys.argv[1])
    except OSError as e:
        print(f"no list of copies ({e}): did the console test pass?")
        return 1
    if not pairs:
        print(f"the list of copies {sys.argv[1]} is empty")
        return 1
    failed = 0
    for line in pairs:
        source, copy = (unix_path(p) for p in line.split("|", 1))
        result = subprocess.run(["cmp", source, copy], capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            print(f"FAIL {copy}: {(result.stdout + result.stderr).strip()}")
            failed += 1
        else:
            print(f"ok   {copy} equals {source}")
    print(f"{len(pairs) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
