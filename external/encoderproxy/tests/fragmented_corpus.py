"""Undamaged fragmented MP4 recordings as today's writers make them, for the
encoder's case table (make_case_table.py calls make()): live saves with an
empty movie box in one fragment and in many, screen and browser recordings of
variable rate at 1,000 and 90,000 ticks that hold a frame for seconds, sound
shorter, longer or later than the picture or none, segments of a stream
joined, a sound that pauses, and sound written as HE-AAC is (its sample description at half its
time scale's rate). Each agrees with itself: it is read through no mend (the
table holds every undamaged row to none), and converted with every flash at
its beep. They lie in the table's "fragmented/" folder.
"""
import glob
import os
import shutil
import struct

FOLDER = "fragmented"
LIVE = ["-movflags", "frag_keyframe+empty_moov+default_base_moof", "-f", "mp4"]
H264 = ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"]
AAC = ["-c:a", "aac", "-b:a", "128k", "-ac", "2"]
BEEP = 0.06


def picture(seconds, flashes, rate="25"):
    """Dark picture at `rate`, white for the frame at each of `flashes` and
    the one after (each on the frame grid of the rate)."""
    num, _, den = rate.partition("/")
    fps = int(num) / int(den or 1)
    enable = "+".join(f"between(n\\,{round(t * fps)}\\,{round(t * fps) + 1})" for t in flashes) or "0"
    return ["-f", "lavfi", "-i", f"color=c=0x202020:size=320x240:rate={rate}:duration={seconds},"
            f"drawbox=c=white:t=fill:enable='{enable}'"]


def sound(seconds, beeps, rate=48000):
    gate = "+".join(f"between(t\\,{t:.6f}\\,{t + BEEP:.6f})" for t in beeps) or "0"
    return ["-f", "lavfi", "-i", f"aevalsrc='0.5*sin(2*PI*1000*t)*({gate})':s={rate}:d={seconds}"]


def marks(flashes, beeps):
    both = sorted(set(flashes) | set(beeps))
    return [(t, ("v" if t in flashes else "") + ("a" if t in beeps else "")) for t in both]


def boxes(data, start, end):
    """(kind, start, body, end) of each box between two offsets."""
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if size < 8 or at + size > end:
            return
        yield kind, at, at + 8, at + size
        at += size


def inside(data, start, end, *kinds):
    """Every box reached by the path of `kinds` from the boxes between two offsets."""
    found = [(None, start, start, end)]
    for kind in kinds:
        found = [b for _, _, body, stop in found for b in boxes(data, body, stop) if b[0] == kind]
    return found


def he_aac_layout(source, target):
    """The sound track (AAC at 24 kHz) written as HE-AAC is: its time scale
    48000 while its sample description keeps the core rate of 24000, each
    frame 2048 ticks of it. The sound's frames still hold what their times
    say: 1024 samples at 24 kHz last 2048 ticks at 48000."""
    data = bytearray(open(source, "rb").read())
    sound_id = None
    for _, _, body, end in inside(data, 0, len(data), b"moov", b"trak"):
        handler = inside(data, body, end, b"mdia", b"hdlr")[0][2]
        if data[handler + 8:handler + 12] != b"soun":
            continue
        sound_id = struct.unpack(">I", data[body + 8 + 12:body + 8 + 16])[0]
        mdhd = inside(data, body, end, b"mdia", b"mdhd")[0][2]
        assert data[mdhd] == 0 and struct.unpack(">I", data[mdhd + 12:mdhd + 16])[0] == 24000
        struct.pack_into(">I", data, mdhd + 12, 48000)
    for _, _, body, _ in inside(data, 0, len(data), b"moov", b"mvex", b"trex"):
        if struct.unpack(">I", data[body + 4:body + 8])[0] == sound_id:
            struct.pack_into(">I", data, body + 12, 2 * struct.unpack(">I", data[body + 12:body + 16])[0])
    for _, _, body, end in inside(data, 0, len(data), b"moof", b"traf"):
        tfhd = inside(data, body, end, b"tfhd")[0][2]
        flags, track = struct.unpack(">II", data[tfhd:tfhd + 8])
        if track != sound_id:
            continue
        if flags & 0x08:
            at = tfhd + 8 + (8 if flags & 0x01 else 0) + (4 if flags & 0x02 else 0)
            struct.pack_into(">I", data, at, 2 * struct.unpack(">I", data[at:at + 4])[0])
        for _, _, tfdt, _ in inside(data, body, end, b"tfdt"):
            form = ">Q" if data[tfdt] == 1 else ">I"
            struct.pack_into(form, data, tfdt + 4, 2 * struct.unpack_from(form, data, tfdt + 4)[0])
        for _, _, trun, _ in inside(data, body, end, b"trun"):
            flags, count = struct.unpack(">II", data[trun:trun + 8])
            first = trun + 8 + (4 if flags & 0x01 else 0) + (4 if flags & 0x04 else 0)
            width = 4 * bin(flags & 0xF00).count("1")
            for n in range(count if flags & 0x100 else 0):
                at = first + n * width
                struct.pack_into(">I", data, at, 2 * struct.unpack(">I", data[at:at + 4])[0])
    assert sound_id is not None, f"no sound track in {source}"
    with open(target, "wb") as f:
        f.write(data)


def make(ffmpeg, path, listed):
    """Makes the corpus with `ffmpeg(*args)`, in `path(name)`, and lists each
    row with `listed(name, seconds, kinds, marks, what)`."""
    os.makedirs(path(FOLDER), exist_ok=True)

    def row(name, seconds, kinds, flashes, beeps, what, args):
        name = f"{FOLDER}/{name}"
        ffmpeg(*args, path(name))
        listed(name, seconds, kinds, marks(flashes if "v" in kinds else (), beeps if "a" in kinds else ()), what)

    odd = (1, 3, 5, 7, 9)
    # Live saves: one fragment (its key frames 1000 apart), 10 s of picture
    # at 25 frames a second with 4 s of sound; and a fragment a second.
    one_fragment = ["-g", "1000", "-keyint_min", "1000", "-sc_threshold", "0"]
    row("live_one_fragment.mp4", 10, "va", odd, (1, 3), "live save of one fragment, 10 s of picture at 25 fps and 4 s "
        "of sound", [*picture(10, odd), *sound(4, (1, 3)), *H264, *one_fragment, *AAC, *LIVE])
    row("live_fragments.mp4", 10, "va", odd, odd, "live save of a fragment a second, 29.97 fps",
        [*picture(10, odd, "30000/1001"), *sound(10, odd), *H264, "-g", "30", *AAC, *LIVE])
    row("sound_shorter.mp4", 10, "va", odd, (1, 3), "live save of a fragment a second, 4 s of sound in 10 s",
        [*picture(10, odd), *sound(4, (1, 3)), *H264, "-g", "25", *AAC, *LIVE])
    row("sound_longer.mp4", 10, "va", (1, 3), (1, 3, 6, 9), "live save, 4 s of picture in 10 s of sound",
        [*picture(4, (1, 3)), *sound(10, (1, 3, 6, 9)), *H264, "-g", "25", *AAC, *LIVE])
    row("sound_later.mp4", 10, "va", (1, 5, 8), (5, 8), "live save whose sound starts 3 s after its picture",
        [*picture(10, (1, 5, 8)), "-itsoffset", "3", *sound(7, (2, 5)), *H264, "-g", "25", *AAC, *LIVE])
    # A sound that pauses 1 s: its writer lengthens the frame before the pause.
    row("sound_pause.mp4", 6, "va", (1, 4, 5), (1, 4, 5), "live save whose sound pauses from 2 s to 3 s",
        [*picture(6, (1, 4, 5)), *sound(6, (1, 4, 5)), "-af", "asetnsamples=1024,aselect='not(between(t,2,3))'", *H264,
         "-g", "25", *AAC, *LIVE])
    row("no_sound.mp4", 6, "v", (1, 3, 5), (), "live save of picture alone",
        [*picture(6, (1, 3, 5)), *H264, "-g", "25", *LIVE])
    # Screen recorders: a frame held for seconds, the picture's clock at
    # 1,000 or 90,000 ticks a second.
    held = ["-vf", "select='not(between(t,3,4.99))'", "-fps_mode", "vfr"]
    row("screen_hold_1000.mp4", 10, "va", (1, 6, 8), (1, 6, 8), "screen recording at 1,000 ticks whose frame at 3 s "
        "is held 2 s", [*picture(10, (1, 6, 8), "30000/1001"), *sound(10, (1, 6, 8)), *held, *H264, *AAC,
                        "-video_track_timescale", "1000", *LIVE])
    held = ["-vf", "select='not(between(t,2,6.99))'", "-fps_mode", "vfr"]
    row("screen_hold_90000.mp4", 10, "va", (1, 8, 9), (1, 8, 9), "screen recording at 90,000 ticks whose frame at "
        "2 s is held 5 s, a fragment a second", [*picture(10, (1, 8, 9), "30000/1001"), *sound(10, (1, 8, 9)), *held,
                                                 *H264, "-g", "30", *AAC, "-video_track_timescale", "90000", *LIVE])
    # Segments of one stream joined, as a download of them is saved: HLS's
    # fragmented segments of picture and sound, and DASH's of the picture.
    segments = path(f"{FOLDER}/segments")
    os.makedirs(segments, exist_ok=True)
    ffmpeg(*picture(8, (1, 4, 7), "30000/1001"), *sound(8, (1, 4, 7)), *H264, "-g", "30", *AAC, "-f", "hls",
           "-hls_segment_type", "fmp4", "-hls_time", "2", "-hls_playlist_type", "vod",
           "-hls_fmp4_init_filename", "init.mp4", "-hls_segment_filename", os.path.join(segments, "hls%03d.m4s"),
           os.path.join(segments, "hls.m3u8"))
    ffmpeg(*picture(8, (1, 4, 7), "30000/1001"), *H264, "-g", "30", "-f", "dash", "-seg_duration", "2",
           "-init_seg_name", "dash_init.mp4", "-media_seg_name", "dash$Number%03d$.m4s",
           os.path.join(segments, "dash.mpd"))
    for name, parts, kinds, what in (
            ("hls_joined.mp4", ["init.mp4", "hls*.m4s"], "va", "HLS fragmented segments of picture and sound joined"),
            ("dash_joined.mp4", ["dash_init.mp4", "dash*.m4s"], "v", "DASH segments of a picture joined")):
        with open(path(f"{FOLDER}/{name}"), "wb") as whole:
            for part in parts:
                for piece in sorted(glob.glob(os.path.join(segments, part))):
                    with open(piece, "rb") as f:
                        whole.write(f.read())
        listed(f"{FOLDER}/{name}", 8, kinds, marks((1, 4, 7), (1, 4, 7) if "a" in kinds else ()), what)
    shutil.rmtree(segments)
    # Sound written as HE-AAC is.
    core = path(f"{FOLDER}/he_aac.tmp.mp4")
    ffmpeg(*picture(6, (1, 3, 5)), *sound(6, (1, 3, 5), 24000), *H264, "-g", "25", *AAC, *LIVE, core)
    he_aac_layout(core, path(f"{FOLDER}/he_aac_layout.mp4"))
    os.remove(core)
    listed(f"{FOLDER}/he_aac_layout.mp4", 6, "va", marks((1, 3, 5), (1, 3, 5)),
           "live save whose sound's time scale is 48000 and its description 24000, frames of 2048, as HE-AAC's")


def damaged(ffmpeg, path, listed):
    """Two damaged fragmented recordings of 4 s, in the table's "mutated/"
    folder, listed with `listed(name, seconds, what)`: one written a fragment
    a frame whose middle fragment's run counts 67 million frames (the demuxer
    would make room for them all, and a Stop as it opens must not leave it
    to), and one whose picture's time scale has two bytes damaged (12800 read
    as 513): nothing in it says otherwise, so its frames last 100.8 s and
    are converted so, picture and sound."""
    made = path("mutated/frag_source.tmp.mp4")
    ffmpeg(*picture(4, (1, 3)), *sound(4, (1, 3)), *H264, "-g", "25", *AAC, "-movflags",
           "frag_every_frame+empty_moov+default_base_moof", "-f", "mp4", made)
    data = bytearray(open(made, "rb").read())
    fragments = [(at, end) for kind, at, _, end in boxes(data, 0, len(data)) if kind == b"moof"]
    at, end = fragments[len(fragments) // 2]
    trun = inside(data, at, end, b"moof", b"traf", b"trun")[0][2]
    assert struct.unpack(">I", data[trun + 4:trun + 8])[0] < 0x01000000
    data[trun + 4] = 0x04
    open(path("mutated/frag_every_frame_count.mp4"), "wb").write(data)
    listed("mutated/frag_every_frame_count.mp4", 4, "fragmented H.264 and AAC MP4 of a fragment a frame whose middle "
           "fragment's run counts 67 million frames")
    ffmpeg(*picture(4, (1, 3)), *sound(4, (1, 3)), *H264, "-g", "25", *AAC, *LIVE, made)
    data = bytearray(open(made, "rb").read())
    mdhd = inside(data, 0, len(data), b"moov", b"trak", b"mdia", b"mdhd")[0][2]
    assert struct.unpack(">I", data[mdhd + 12:mdhd + 16])[0] == 12800
    data[mdhd + 14:mdhd + 16] = b"\x02\x01"
    open(path("mutated/frag_two_byte_scale.mp4"), "wb").write(data)
    os.remove(made)
    listed("mutated/frag_two_byte_scale.mp4", 100.8, "fragmented H.264 and AAC MP4 of 4 s whose picture's time scale "
           "has two bytes damaged (12800 read as 513: 100 frames over 100.8 s)")
