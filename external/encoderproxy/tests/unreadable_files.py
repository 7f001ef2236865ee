"""Files the encoder cannot convert, each of a kind that it names when it
refuses one: nothing at all, text, notes (MIDI, a tracker module), bytes of no
kind, and AV1 video for a test that takes the encoder's AV1 decoder away
(MOVALTO_NO_DECODERS). Used by the encoder's tests (make_clips.py) and the
end-to-end tests (tests/e2e/make_e2e_clips.py).
"""
import os
import random
import struct
import subprocess


def midi(path):
    """A MIDI file of one track: a note on and off."""
    track = bytes([0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00])
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def mod(path):
    """A four-channel MOD module: a title, 31 empty instruments, one pattern
    of silence."""
    data = b"tune".ljust(20, b"\0") + b"\0" * (31 * 30) + bytes([1, 127]) + b"\0" * 128 + b"M.K."
    with open(path, "wb") as f:
        f.write(data + b"\0" * (64 * 4 * 4))


def xm(path):
    """The start of an XM module: its mark and title."""
    with open(path, "wb") as f:
        f.write(b"Extended Module: " + b"tune".ljust(20, b" ") + b"\x1a" + b"\0" * 300)


def noise(path):
    """Bytes of no kind, the same each time (never 0xFF: no MPEG sound frame
    starts in them)."""
    rng = random.Random(7)
    with open(path, "wb") as f:
        f.write(bytes(rng.randrange(255) for _ in range(8192)))


def av1(path):
    """A second of AV1 video in Matroska, 64x64."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=10:duration=1",
                    "-c:v", "libaom-av1", "-cpu-used", "8", "-crf", "50", "-b:v", "0", "-pix_fmt", "yuv420p", path],
                   check=True)


def write_all(folder):
    """Writes each of them into `folder`: empty.mp4, song.mid, tune.mod,
    tune.xm, noise.bin and av1.mkv."""
    open(os.path.join(folder, "empty.mp4"), "wb").close()
    midi(os.path.join(folder, "song.mid"))
    mod(os.path.join(folder, "tune.mod"))
    xm(os.path.join(folder, "tune.xm"))
    noise(os.path.join(folder, "noise.bin"))
    av1(os.path.join(folder, "av1.mkv"))
