#!/usr/bin/env python3
"""Writes sound files in codecs no encoder here writes, with long packets that
the container times only where each begins: WMA Lossless (its frames stored
as raw PCM tiles, which its decoder reads as they are) and WMA Pro (silent
frames, each carrying fill bits to a usual frame's size), in ASF. Their
frames of 2,048 samples at 44.1 kHz are packed some thirty to a packet of
16 KiB, so a packet lasts some 1.4 s; the last frame drops what runs past
the length asked for, as the encoders mark it.

The packets are laid in a Matroska file written here, each with its length,
and ffmpeg copies them into ASF, whose header then states the length.

usage: crafted_sound.py wmalossless|wmapro OUT SECONDS [BEEPS...]
  BEEPS: seconds where a 60 ms 1 kHz beep sounds (WMA Lossless only).
"""
import math
import os
import struct
import subprocess
import sys

RATE = 44100
FRAME = 2048
PACKET = 16384
LOG2_FRAME_SIZE = PACKET.bit_length() - 1 + 4
# WMA Pro's silent frames are filled to this many bits, a usual frame's size
# at some 90 kbit/s.
PRO_FRAME_BITS = 4300


class Bits:
    """Bits written most significant first, as the decoders read them."""

    def __init__(self):
        self.parts = []
        self.count = 0

    def put(self, value, count):
        self.parts.append(format(value & ((1 << count) - 1), f"0{count}b"))
        self.count += count

    def extend(self, other):
        self.parts.extend(other.parts)
        self.count += other.count

    def __len__(self):
        return self.count

    def to_bytes(self, size):
        return (int("".join(self.parts) or "0", 2) << (size * 8 - self.count)).to_bytes(size, "big")


def frame(body, last_in_packet):
    """A frame: its length (itself included), its body, a bit the decoder
    skips and the bit that says whether another frame follows."""
    total = LOG2_FRAME_SIZE + len(body) + 2
    bits = Bits()
    bits.put(total, LOG2_FRAME_SIZE)
    bits.extend(body)
    bits.put(0, 1)
    bits.put(0 if last_in_packet else 1, 1)
    return bits


def trim(bits, end_skip):
    """The frame's trim: none, or the samples its end drops."""
    if end_skip:
        bits.put(1, 1)
        bits.put(0, 1)
        bits.put(1, 1)
        bits.put(end_skip, (FRAME * 2).bit_length() - 1)
    else:
        bits.put(0, 1)


def lossless_body(samples, end_skip):
    """One raw PCM tile of 16-bit stereo; silent frames keep one bit a sample."""
    body = Bits()
    body.put(1, 1)  # the tile is aligned: one subframe for every channel
    trim(body, end_skip)
    body.put(0, 1)  # not a seekable tile
    body.put(1, 1)  # raw PCM
    silent = not any(samples)
    padding = 15 if silent else 0
    body.put(1, 1)
    body.put(padding, 5)
    width = 16 - padding
    for _channel in range(2):
        for value in samples:
            body.put(value >> padding, width)
    return body


def pro_body(end_skip):
    """A silent mono frame: no coefficients sent, fill bits to a usual size."""
    body = Bits()
    trim(body, end_skip)
    fill = PRO_FRAME_BITS - LOG2_FRAME_SIZE - 2 - len(body) - (1 + 2 + 4 + 15) - 2
    body.put(1, 1)  # an extended header: fill bits, their count in 15 bits
    body.put(0, 2)
    body.put(15, 4)
    body.put(fill - 1, 15)
    body.put(0, fill)
    body.put(0, 1)  # the reserved bit
    body.put(0, 1)  # no coefficients
    return body


def beep_samples(start, beeps):
    return [int(0.5 * 32767 * math.sin(2 * math.pi * 1000 * t / RATE))
            if any(b <= t / RATE < b + 0.06 for b in beeps) else 0
            for t in range(start, start + FRAME)]


def packets(kind, seconds, beeps):
    """The codec's packets: (start sample, samples, bytes) each."""
    total = round(seconds * RATE)
    count = -(-total // FRAME)
    end_skip = count * FRAME - total
    frames = []
    for n in range(count):
        skip = end_skip if n == count - 1 else 0
        frames.append((lossless_body(beep_samples(n * FRAME, beeps), skip) if kind == "wmalossless"
                       else pro_body(skip), FRAME - skip))
    made, n, sequence = [], 0, 0
    while n < len(frames):
        bits = Bits()
        bits.put(sequence & 15, 4)
        bits.put(0, 2)
        bits.put(0, LOG2_FRAME_SIZE)  # no bits of a frame begun in the packet before
        start, held = n * FRAME, 0
        while n < len(frames) and len(bits) + len(frames[n][0]) + LOG2_FRAME_SIZE + 2 <= PACKET * 8:
            last = n + 1 == len(frames) or \
                len(bits) + len(frames[n][0]) + len(frames[n + 1][0]) + 2 * (LOG2_FRAME_SIZE + 2) > PACKET * 8
            bits.extend(frame(frames[n][0], last))
            held += frames[n][1]
            n += 1
        made.append((start, held, bits.to_bytes(PACKET)))
        sequence += 1
    return made


def ebml(element_id, body):
    size = len(body)
    return element_id + bytes([0x01]) + size.to_bytes(7, "big") + body


def uint(element_id, value):
    return ebml(element_id, value.to_bytes(8, "big"))


def matroska(kind, seconds, beeps):
    """The packets in Matroska, each a block with its length."""
    tag, channels = (0x0163, 2) if kind == "wmalossless" else (0x0162, 1)
    # The codec's own header: bits a sample, the channel mask, and its flags:
    # frames prefixed by their length, one subframe a frame.
    extra = struct.pack("<HI8sHH", 16, 3 if channels == 2 else 4, b"", 0x40, 0)
    wave = struct.pack("<HHIIHHH", tag, channels, RATE, PACKET * RATE // (FRAME * 30), PACKET, 16, len(extra)) + extra
    audio = ebml(b"\xE1", ebml(b"\xB5", struct.pack(">d", RATE)) + uint(b"\x9F", channels))
    track = ebml(b"\xAE", uint(b"\xD7", 1) + uint(b"\x73\xC5", 1) + uint(b"\x83", 2) +
                 ebml(b"\x86", b"A_MS/ACM") + ebml(b"\x63\xA2", wave) + audio)
    info = ebml(b"\x15\x49\xA9\x66", uint(b"\x2A\xD7\xB1", 1000000) + ebml(b"\x4D\x80", b"crafted") +
                ebml(b"\x57\x41", b"crafted") + ebml(b"\x44\x89", struct.pack(">d", seconds * 1000)))
    blocks = b""
    for start, held, data in packets(kind, seconds, beeps):
        at = round(start * 1000 / RATE)
        block = b"\x81" + struct.pack(">hB", at, 0x00) + data
        blocks += ebml(b"\xA0", ebml(b"\xA1", block) + uint(b"\x9B", round(held * 1000 / RATE)))
    cluster = ebml(b"\x1F\x43\xB6\x75", uint(b"\xE7", 0) + blocks)
    head = ebml(b"\x1A\x45\xDF\xA3", uint(b"\x42\x86", 1) + uint(b"\x42\xF7", 1) + uint(b"\x42\xF2", 4) +
                uint(b"\x42\xF3", 8) + ebml(b"\x42\x82", b"matroska") + uint(b"\x42\x87", 4) +
                uint(b"\x42\x85", 2))
    return head + ebml(b"\x18\x53\x80\x67", info + ebml(b"\x16\x54\xAE\x6B", track) + cluster)


def write(kind, out, seconds, beeps=()):
    made = out + ".mka"
    with open(made, "wb") as f:
        f.write(matroska(kind, seconds, beeps))
    try:
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", made, "-c", "copy", "-f", "asf", out], check=True)
    finally:
        os.remove(made)


if __name__ == "__main__":
    write(sys.argv[1], sys.argv[2], float(sys.argv[3]), [float(b) for b in sys.argv[4:]])
