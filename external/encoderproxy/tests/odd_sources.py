"""Sources whose streams change or jump inside the file, made small with
ffmpeg, for the encoder's tests (make_clips.py) and the case table
(tests/e2e/make_case_clips.py): recordings joined one after the other, a
header that states too much or nothing, a frame rate written wrong, sound
that ends long before the picture. Each maker writes the file and returns the
seconds of content it holds, as a player that bridges jumps plays them.
"""
import json
import os
import struct
import subprocess


def _ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True)


def _lavfi(graph):
    return ["-f", "lavfi", "-i", graph]


def _part(path, seconds, source, freq, container, offset=None):
    args = [*_lavfi(f"{source}=size=320x240:rate=25:duration={seconds}"),
            *_lavfi(f"sine=frequency={freq}:sample_rate=48000:duration={seconds}"),
            "-c:v", "mpeg2video", "-b:v", "1M", "-c:a", "mp2", "-b:a", "128k"]
    if offset is not None:
        args += ["-output_ts_offset", str(offset)]
    _ffmpeg(*args, "-f", container, path)


def joined(path, container="mpegts", later_by=None, seconds=4):
    """Two recordings of `seconds` each (testsrc2, then testsrc) copied one
    after the other into one transport ("mpegts") or program ("mpeg") stream:
    the second's clock starts again, or, with `later_by`, runs that many
    seconds after the first's start."""
    first, second = path + ".1", path + ".2"
    _part(first, seconds, "testsrc2", 440, container)
    _part(second, seconds, "testsrc", 880, container, later_by)
    with open(path, "wb") as out:
        for name in (first, second):
            with open(name, "rb") as f:
                out.write(f.read())
            os.remove(name)
    return 2.0 * seconds


def later_part_mp4(path, later_by=600, seconds=4):
    """Two H.264 and AAC recordings of `seconds` copied one after the other
    as transport streams, the second written `later_by` seconds on, then
    copied into an MP4 with their stamps as they stand: its track's average
    rate spans the gap."""
    parts = []
    for n in range(2):
        part = f"{path}.{n}.ts"
        _ffmpeg(*_lavfi(f"testsrc2=size=320x240:rate=25:duration={seconds}"),
                *_lavfi(f"sine=frequency=440:duration={seconds}"), "-c:v", "libx264", "-c:a", "aac",
                *(["-output_ts_offset", str(later_by)] if n else []), "-f", "mpegts", part)
        parts.append(part)
    with open(path + ".ts", "wb") as out:
        for part in parts:
            with open(part, "rb") as f:
                out.write(f.read())
            os.remove(part)
    _ffmpeg("-copyts", "-i", path + ".ts", "-c", "copy", "-bsf:a", "aac_adtstoasc", path)
    os.remove(path + ".ts")
    return 2.0 * seconds


def run_count_mp4(path, seconds=4):
    """A fragmented H.264 and AAC MP4 of a fragment a frame whose 41st run
    of frames counts 67 million of them for its one: the demuxer makes room
    for all of them before it reads one. Its frames hold `seconds`."""
    _ffmpeg(*_lavfi(f"testsrc2=size=160x120:rate=25:duration={seconds}"),
            *_lavfi(f"sine=frequency=440:sample_rate=48000:duration={seconds}"), "-c:v", "libx264",
            "-preset", "veryfast", "-b:v", "200k", "-c:a", "aac", "-b:a", "64k", "-ac", "2",
            "-movflags", "frag_every_frame+empty_moov+default_base_moof", "-f", "mp4", path)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    runs = []
    at = 0
    while at + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"moof":
            runs.append(data.find(b"trun", at, at + size) - 4)
        at += size
    assert len(runs) > 41, f"{len(runs)} fragments"
    data[runs[40] + 12] = 0x04  # the count's top byte
    with open(path, "wb") as f:
        f.write(data)
    return float(seconds)


def _avi_second(path):
    _ffmpeg(*_lavfi("testsrc2=size=320x240:rate=25:duration=1"), *_lavfi("sine=sample_rate=44100:duration=1"),
            "-c:v", "mpeg4", "-q:v", "5", "-c:a", "pcm_s16le", "-ac", "1", path)
    with open(path, "rb") as f:
        return bytearray(f.read())


def _video_header(data):
    at = data.find(b"strh")
    assert data[at + 8:at + 12] == b"vids", "the first stream header is not the picture's"
    return at + 8


def huge_header_avi(path):
    """1 s of AVI whose header states 2^31 frames (about 994 days)."""
    data = _avi_second(path)
    struct.pack_into("<I", data, data.find(b"avih") + 8 + 16, 1 << 31)  # total frames
    struct.pack_into("<I", data, _video_header(data) + 32, 1 << 31)     # the stream's length
    with open(path, "wb") as f:
        f.write(data)
    return 1.0


def slow_rate_avi(path):
    """1 s of AVI (25 pictures and 1 s of sound) whose picture's rate is
    written 25/131073, as if each picture lasted 5,243 s (36 h 24 min in
    all), while its main header says 40 ms: its frames hold 1 s."""
    data = _avi_second(path)
    struct.pack_into("<II", data, _video_header(data) + 20, 131073, 25)  # scale, rate
    with open(path, "wb") as f:
        f.write(data)
    return 1.0


def live_webm(path, seconds=6):
    """A WebM written as a browser's or screen recorder's: to a stream that
    cannot be sought back, so without a stated length and without an index."""
    with open(path, "wb") as out:
        subprocess.run(["ffmpeg", "-v", "error", *_lavfi(f"testsrc2=size=320x240:rate=25:duration={seconds}"),
                        *_lavfi(f"sine=frequency=440:sample_rate=48000:duration={seconds}"),
                        "-c:v", "libvpx", "-deadline", "realtime", "-b:v", "300k", "-c:a", "libopus",
                        "-f", "webm", "-"], check=True, stdout=out)
    return float(seconds)


def short_sound(path, seconds, sound_seconds, size="64x48", rate=1):
    """A picture of `seconds` whose sound track ends after `sound_seconds`."""
    _ffmpeg(*_lavfi(f"testsrc2=size={size}:rate={rate}:duration={seconds}"),
            *_lavfi(f"sine=frequency=440:sample_rate=48000:duration={sound_seconds}"),
            "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", path)
    return float(seconds)


def understated_avi(path, seconds=2.0, stated=1.6):
    """An AVI of `seconds` of picture and sound whose header states only
    `stated`: so little less that a reading takes the header's word for where
    the frames' padding ends."""
    _ffmpeg(*_lavfi(f"testsrc2=size=320x240:rate=25:duration={seconds}"),
            *_lavfi(f"sine=frequency=440:sample_rate=44100:duration={seconds}"),
            "-c:v", "mpeg4", "-q:v", "5", "-c:a", "pcm_s16le", "-ac", "1", path)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    frames = int(round(stated * 25))
    struct.pack_into("<I", data, data.find(b"avih") + 8 + 16, frames)  # total frames
    video = _video_header(data)
    struct.pack_into("<I", data, video + 32, frames)
    sound = data.find(b"strh", video) + 8
    assert data[sound:sound + 4] == b"auds", "the second stream header is not the sound's"
    struct.pack_into("<I", data, sound + 32, int(round(stated * 44100)))
    with open(path, "wb") as f:
        f.write(data)
    return float(seconds)


def damaged_tail_mp4(path, seconds=2.0, whole=1.2, sound_seconds=1.0):
    """An MP4 whose index lists `seconds` of picture, of which only the first
    `whole` decode: the later pictures' bytes are zeros. Its sound lasts
    `sound_seconds` (none: it has no sound)."""
    sound = [] if sound_seconds is None else [
        *_lavfi(f"sine=frequency=440:sample_rate=44100:duration={sound_seconds}"), "-c:a", "aac"]
    _ffmpeg(*_lavfi(f"testsrc2=size=320x240:rate=25:duration={seconds}"), *sound,
            "-c:v", "libx264", "-preset", "veryfast", "-bf", "0", "-pix_fmt", "yuv420p", path)
    listed = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                             "packet=pts_time,pos,size", "-of", "json", path],
                            capture_output=True, text=True, check=True).stdout
    with open(path, "rb") as f:
        data = bytearray(f.read())
    for packet in json.loads(listed)["packets"]:
        if float(packet["pts_time"]) >= whole - 1e-6:
            pos, size = int(packet["pos"]), int(packet["size"])
            data[pos:pos + size] = bytes(size)
    with open(path, "wb") as f:
        f.write(data)
    return whole
