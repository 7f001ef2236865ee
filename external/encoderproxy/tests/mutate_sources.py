#!/usr/bin/env python3
"""Damaged transport streams for the encoder's source reading, and a run of
its build under the address checker over them (encoderproxy_source_asan).

Small HEVC and H.264 transport streams (188-byte packets, and an M2TS's
192-byte ones) are made with ffmpeg, then copies of each with one byte
changed (half at a packet's header or PES header, half anywhere), with one
packet's sync byte changed, with a part of a packet cut out, and two copies
joined after a cut packet. Everything follows from a fixed seed, so a file
named here is the same file on every machine: make_case_table.py takes the
ones that once crashed the encoder from here.

usage: mutate_sources.py OUTDIR [DRIVER [FOLDER...]]
  Makes the files in OUTDIR; with DRIVER (the checker's build), reads each
  with it, one process a file, and the files of each FOLDER that exists (the
  case table's damaged sources), and fails when one of them ends with the
  checker's report, a signal or a time-out.
"""
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

SEED = 20261215
MUTATIONS_PER_BASE = 40
# Seconds one file's reading may take under the checker: a file that reads
# in a loop fails as a crash does.
READ_LIMIT = 120


def _ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)


def _sources(seconds):
    return ["-f", "lavfi", "-i", f"testsrc2=size=320x240:rate=25:duration={seconds}",
            "-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=48000:duration={seconds}"]


MPEG2 = ["-c:v", "mpeg2video", "-b:v", "1M", "-c:a", "mp2", "-b:a", "128k"]
H264 = ["-c:v", "libx264", "-preset", "veryfast", "-b:v", "1M"]
H264_AC3 = [*H264, "-c:a", "ac3", "-b:a", "192k"]
# One thread and no version strings: the same bytes on every run.
EXACT = ["-threads", "1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact"]

# name: (ffmpeg's codec arguments, whether its packets are an M2TS's); a
# list of two: two recordings copied one after the other, whose codec changes.
BASES = {
    "hevc.ts": (["-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                 "log-level=error:pools=none:frame-threads=1", "-b:v", "1M", "-c:a", "aac", "-b:a", "128k"], False),
    "h264.ts": ([*H264, "-c:a", "mp2", "-b:a", "128k"], False),
    "h264_ac3.m2ts": (H264_AC3, True),
    "changes.ts": ([MPEG2, H264_AC3], False),
    "changes.m2ts": ([MPEG2, H264_AC3], True),
}


def make_base(out, name, seconds=2):
    """One of BASES, of `seconds`, made in `out`; its path."""
    codecs, m2ts = BASES[name]
    target = os.path.join(out, name)
    if not os.path.exists(target):
        data = b""
        for n, part in enumerate(codecs if isinstance(codecs[0], list) else [codecs]):
            made = f"{target}.{n}.tmp"
            _ffmpeg(*_sources(seconds), *part, *EXACT, "-ac", "2", "-shortest", "-f", "mpegts",
                    *(["-mpegts_m2ts_mode", "1"] if m2ts else []), made)
            data += open(made, "rb").read()
            os.remove(made)
        with open(target + ".tmp", "wb") as f:
            f.write(data)
        os.replace(target + ".tmp", target)
    return target


def base_seconds(name, seconds=2):
    """The content of a base made of `seconds` a recording."""
    return seconds * (2 if isinstance(BASES[name][0][0], list) else 1)


def _stride(name):
    return 192 if BASES[name][1] else 188


def _sync(name):
    return 4 if BASES[name][1] else 0


def header_places(data, name):
    """The bytes of each packet's header, and of the PES header where a
    payload starts."""
    stride, sync = _stride(name), _sync(name)
    places = []
    for packet in range(sync, len(data) - 188 + 1, stride):
        places += range(packet, packet + 4)
        if data[packet + 1] & 0x40:
            places += range(packet + 4, packet + 24)
    return places


def mutations(data, name):
    """The damaged copies of one base, as (file name, what, bytes, its
    content as a share of the base's), in a fixed order from the seed and the
    base's name."""
    rng = random.Random(f"{SEED}:{name}")
    stem, extension = os.path.splitext(name)
    stride, sync = _stride(name), _sync(name)
    places = header_places(data, name)
    packets = (len(data) - sync) // stride
    made = []
    for n in range(MUTATIONS_PER_BASE):
        at = rng.choice(places) if n % 2 == 0 else rng.randrange(len(data))
        value = (data[at] + rng.randrange(1, 256)) % 256
        made.append((f"{stem}_byte{n:03d}{extension}", f"byte {at} changed from 0x{data[at]:02x} to 0x{value:02x}",
                     data[:at] + bytes([value]) + data[at + 1:], 1.0))
    for n in range(4):
        at = sync + rng.randrange(packets) * stride
        made.append((f"{stem}_sync{n}{extension}", f"the sync byte at {at} changed to 0x00",
                     data[:at] + b"\x00" + data[at + 1:], 1.0))
    for n in range(4):
        at = rng.randrange(len(data) // 4, len(data) * 3 // 4)
        cut = rng.randrange(1, stride)
        made.append((f"{stem}_cut{n}{extension}", f"{cut} bytes cut out at {at}", data[:at] + data[at + cut:], 1.0))
    for n in range(2):
        keep = rng.randrange(len(data) // 4, len(data) * 3 // 4) // stride * stride + rng.randrange(1, stride)
        made.append((f"{stem}_joined{n}{extension}", f"its first {keep} bytes, a packet cut, then the whole file",
                     data[:keep] + data, 1 + keep / len(data)))
    if stride == 192:
        # A camcorder's arrival stamps with copy bits set: for a stretch of
        # the file each one begins with the sync byte's value.
        stamped = bytearray(data)
        for packet in range(packets // 3, 2 * packets // 3):
            stamped[packet * stride] = 0x47
        made.append((f"{stem}_stamps{extension}", "the arrival stamps of its middle third begin with 0x47",
                     bytes(stamped), 1.0))
    return made


def make_all(out):
    """Every base and its damaged copies in `out`; their paths."""
    os.makedirs(out, exist_ok=True)
    paths = []
    for name in BASES:
        base = make_base(out, name)
        paths.append(base)
        data = open(base, "rb").read()
        for file_name, _, content, _ in mutations(data, name):
            target = os.path.join(out, file_name)
            with open(target, "wb") as f:
                f.write(content)
            paths.append(target)
    return paths


def read_one(driver, path):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:exitcode=86")
    try:
        result = subprocess.run([driver, path], capture_output=True, timeout=READ_LIMIT, env=env)
    except subprocess.TimeoutExpired:
        return path, False, f"not read within {READ_LIMIT} s"
    err = result.stderr.decode(errors="replace")
    if result.returncode != 0 or "AddressSanitizer" in err:
        at = err.find("ERROR: AddressSanitizer")
        return path, False, f"exit {result.returncode}: {err[at:at + 2000] if at >= 0 else err[-2000:]}"
    return path, True, result.stdout.decode(errors="replace").strip()


def main():
    out = sys.argv[1]
    paths = make_all(out)
    if len(sys.argv) < 3:
        return 0
    for folder in sys.argv[3:]:
        if os.path.isdir(folder):
            paths += sorted(os.path.join(folder, name) for name in os.listdir(folder))
        else:
            print(f"{folder} is not there: its files are not read")
    workers = max(1, min(4, (os.cpu_count() or 2) // 2))
    crashed = 0
    with ThreadPoolExecutor(max_workers=workers) as pool:
        for path, ok, said in pool.map(lambda p: read_one(sys.argv[2], p), paths):
            print(said if ok else f"CRASHED {path}: {said}")
            crashed += 0 if ok else 1
    print(f"{len(paths) - crashed} passed, {crashed} failed")
    return 1 if crashed else 0


if __name__ == "__main__":
    sys.exit(main())
