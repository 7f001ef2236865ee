"""Files the encoder cannot convert, each of a kind that it names when it
refuses one: nothing at all, text, notes (MIDI, tracker modules, chip music),
bytes of no kind, tags without sound, still pictures (whatever their names
say), damaged sound files whose readers stop with words of every sort, and AV1
video for a test that takes the encoder's AV1 decoder away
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


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3_tag(size):
    """An ID3v2.3 tag of `size` bytes in all: a title and an artist, then
    padding."""
    frames = b""
    for fid, text in ((b"TIT2", b"Silence"), (b"TPE1", b"Nobody")):
        body = b"\0" + text
        frames += fid + struct.pack(">I", len(body)) + b"\0\0" + body
    return b"ID3\x03\x00\x00" + syncsafe(size - 10) + frames.ljust(size - 10, b"\0")


def tag_only(path, size):
    """What is left of an MP3 whose sound was cut away: its ID3 tag alone."""
    with open(path, "wb") as f:
        f.write(id3_tag(size))


def s3m(path):
    """An S3M module: its header, one order, no instruments or patterns."""
    header = b"tune".ljust(28, b"\0") + bytes([0x1A, 16, 0, 0])
    header += struct.pack("<HHHHHH", 1, 0, 0, 0, 0x1320, 2) + b"SCRM"
    header += bytes([64, 6, 125, 0xB0, 0x10, 0xFC]) + b"\0" * 10
    header += bytes(range(16)) + b"\xFF" * 16 + bytes([0xFF])
    with open(path, "wb") as f:
        f.write(header.ljust(256, b"\0"))


def damaged_wav(path):
    """A WAV whose header says it has no channel."""
    fmt = struct.pack("<HHIIHH", 1, 0, 44100, 176400, 4, 16)
    data = b"\0" * 4000
    chunks = b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)


def damaged_ape(path):
    """The start of a Monkey's Audio file whose version is garbage."""
    with open(path, "wb") as f:
        f.write(b"MAC " + struct.pack("<H", 1) + b"\0" * 500)


def damaged_mpc8(path):
    """A Musepack SV8 file whose stream header names a sample rate of no
    index: its reader takes it, its decoder will not open."""
    def packet(key, body):
        return key + bytes([3 + len(body)]) + body
    header = b"\x12\x34\x56\x78" + bytes([8, 100, 0, (5 << 5) | 0x1F, 0x19])
    with open(path, "wb") as f:
        f.write(b"MPCK" + packet(b"SH", header) + packet(b"RG", b"\x01" + b"\0" * 8) + packet(b"EI", b"\0\0\0")
                + packet(b"AP", b"\0" * 40) + packet(b"SE", b""))


def adif(path):
    """AAC with one ADIF header for the whole file."""
    with open(path, "wb") as f:
        f.write(b"ADIF" + bytes([0x00, 0x01, 0xF4, 0x00]) + bytes(range(256)) * 4)


def vgm(path):
    """A VGM file: commands for a sound chip (one wait, the end)."""
    header = bytearray(0x100)
    header[0:4] = b"Vgm "
    struct.pack_into("<III", header, 4, 0x100 - 4 + 4, 0x171, 0)
    struct.pack_into("<I", header, 0x0C, 3579545)
    struct.pack_into("<I", header, 0x34, 0x100 - 0x34)
    with open(path, "wb") as f:
        f.write(bytes(header) + b"\x62\x66")


def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def heic(path):
    """An HEIF photo: its file-type box, a meta box that names its picture
    item, and the picture's bytes."""
    hdlr = box(b"hdlr", b"\0" * 4 + b"\0" * 4 + b"pict" + b"\0" * 12 + b"\0")
    pitm = box(b"pitm", b"\0" * 4 + struct.pack(">H", 1))
    infe = box(b"infe", bytes([2, 0, 0, 0]) + struct.pack(">HH", 1, 0) + b"hvc1" + b"\0")
    iinf = box(b"iinf", b"\0" * 4 + struct.pack(">H", 1) + infe)
    meta = box(b"meta", b"\0" * 4 + hdlr + pitm + iinf)
    ftyp = box(b"ftyp", b"heic" + b"\0" * 4 + b"mif1heicmiaf")
    with open(path, "wb") as f:
        f.write(ftyp + meta + box(b"mdat", b"\x00\x00\x00\x10\x26\x01" + b"\xAF" * 500))


def cr3(path):
    """A camera's raw photo (CR3): a movie of one picture in boxes of the MP4
    family whose picture is the camera's raw kind, with the camera's header
    inside the movie box."""
    mov = path + ".tmp.mov"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=16x16:rate=1", "-frames:v", "1",
                    "-c:v", "rawvideo", "-pix_fmt", "rgb24", mov], check=True)
    with open(mov, "rb") as f:
        data = bytearray(f.read())
    os.remove(mov)
    data[8:12] = b"crx "
    data[16:20] = b"crx "
    data = data.replace(b"raw ", b"CRAW", 1)
    at = data.find(b"moov") - 4
    camera = box(b"uuid", bytes.fromhex("85c0b687820f11e08111f4ce462b6a48")
                 + box(b"CNCV", b"CanonCR3_001/00.10.00/00.00.00"))
    size = struct.unpack(">I", data[at:at + 4])[0] + len(camera)
    data[at:at + 4] = struct.pack(">I", size)
    data[at + 8:at + 8] = camera
    with open(path, "wb") as f:
        f.write(bytes(data))


def pictures(folder):
    """Still pictures of the kinds people have: PNG, JPEG (one named as a
    video), WebP and AVIF, as ffmpeg writes them, and HEIC and CR3."""
    png = os.path.join(folder, "still.png")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=1", "-frames:v", "1",
                    png], check=True)
    for name, codec in (("still.jpg", []), ("still.webp", []),
                        ("still.avif", ["-c:v", "libaom-av1", "-still-picture", "1", "-cpu-used", "8"])):
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", png, *codec, os.path.join(folder, name)], check=True)
    with open(os.path.join(folder, "still.jpg"), "rb") as f:
        jpeg = f.read()
    with open(os.path.join(folder, "still_jpeg.mp4"), "wb") as f:
        f.write(jpeg)
    heic(os.path.join(folder, "photo.heic"))
    cr3(os.path.join(folder, "photo.cr3"))


def sound_kinds(folder):
    """Sound files that hold no sound the encoder reads: tags alone, a
    module, chip music, ADIF AAC, damaged files, and a file of six bytes."""
    tag_only(os.path.join(folder, "tag_only.mp3"), 512)
    tag_only(os.path.join(folder, "tag.id3"), 120)
    s3m(os.path.join(folder, "tune.s3m"))
    damaged_wav(os.path.join(folder, "damaged.wav"))
    damaged_ape(os.path.join(folder, "damaged.ape"))
    damaged_mpc8(os.path.join(folder, "damaged.mpc"))
    adif(os.path.join(folder, "sound.aac"))
    vgm(os.path.join(folder, "chip.vgm"))
    # A stand-in for a sound file in a folder of test data: six letters.
    with open(os.path.join(folder, "six.ogg"), "wb") as f:
        f.write(b"empty\n")


def write_all(folder):
    """Writes each of them into `folder`: empty.mp4, song.mid, tune.mod,
    tune.xm, noise.bin, av1.mkv, the pictures and the sound files above."""
    open(os.path.join(folder, "empty.mp4"), "wb").close()
    midi(os.path.join(folder, "song.mid"))
    mod(os.path.join(folder, "tune.mod"))
    xm(os.path.join(folder, "tune.xm"))
    noise(os.path.join(folder, "noise.bin"))
    av1(os.path.join(folder, "av1.mkv"))
    pictures(folder)
    sound_kinds(folder)
