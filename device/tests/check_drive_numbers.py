#!/usr/bin/env python3
"""Compares the console drive's numbers that the drive control read under Wine
with what `stat -f` reports for the host folder behind the drive.

usage: check_drive_numbers.py NUMBERSFILE
NUMBERSFILE holds one line: <host folder>|<capacity bytes>|<free bytes>
"""
import subprocess
import sys

# Other programs write to the same file system between the two readings: the
# free space may move by this much, the capacity not at all.
FREE_DRIFT = 1 << 30


def main():
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            folder, capacity, free = f.read().strip().rsplit("|", 2)
    except (OSError, ValueError) as e:
        print(f"no drive numbers ({e}): did the drive test pass?")
        return 1
    out = subprocess.run(["stat", "-f", "-c", "%S %b %a", folder], capture_output=True, text=True,
                         timeout=60, check=True).stdout.split()
    size, blocks, available = (int(v) for v in out)
    failed = 0
    if int(capacity) != size * blocks:
        print(f"FAIL capacity {capacity}, stat -f: {size * blocks} ({blocks} blocks of {size})")
        failed += 1
    if abs(int(free) - size * available) > FREE_DRIFT:
        print(f"FAIL free {free}, stat -f: {size * available} ({available} blocks of {size} available)")
        failed += 1
    print(f"capacity {capacity} and free {free} against stat -f {size * blocks} and {size * available}")
    print(f"{2 - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
