#!/usr/bin/env python3
"""Burns a folder with the native image builder and checks the image with
check_image.py.

  native_images.py dvd|engine|data|large|failure <burnimage> <fixtures> <out> [<author_driver>]

dvd:   the fixture's VIDEO_TS, with an empty AUDIO_TS added
engine: the folder our own authoring engine (author_driver) makes of the
       fixture's two program streams: two title sets, chapters every 2 s
data:  a data folder: long, lower-case and non-Latin names, names that clash
       once cut to 8.3, nested and empty folders, folders deeper than ISO 9660's
       8 levels, empty and odd-sized files
large: more than 4 GiB of sparse files (five VOB-sized ones and one of 4.5 GiB
       that ISO 9660 stores in two extents), with markers past the 4 GiB mark
failure: writes that fail (a file size limit) leave nothing under the image's
       name, keep an older image there as it was, and leave no partial file"""

import os
import random
import resource
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def burn(tool, args):
    p = subprocess.run([tool] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    print(p.stdout.strip())
    if p.returncode != 0:
        raise SystemExit("burnimage failed: " + p.stderr)


def check(args):
    return subprocess.run([sys.executable, os.path.join(HERE, "check_image.py")] + args).returncode


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def check_failed_writes(tool, out):
    src = os.path.join(out, "src")
    write(os.path.join(src, "CLIP.BIN"), random.Random(3).randbytes(600 * 1024))
    image = os.path.join(out, "disc.iso")
    failures = []

    def limited():
        # The writes fail past 256 KiB, as on a full disk.
        resource.setrlimit(resource.RLIMIT_FSIZE, (256 * 1024, 256 * 1024))

    for older in (None, b"an image from before\n"):
        if older is None:
            if os.path.exists(image):
                os.remove(image)
        else:
            write(image, older)
        p = subprocess.run([tool, "--data", "-o", image, src], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, preexec_fn=limited)
        what = "with an older image" if older else "without an older image"
        if p.returncode == 0:
            failures.append("%s: the write past the limit reported success" % what)
        if "File too large" not in p.stderr:
            failures.append("%s: the error does not say why: %r" % (what, p.stderr))
        kept = open(image, "rb").read() if os.path.exists(image) else None
        if kept != older:
            failures.append("%s: the image's name holds %s" % (what, "a partial image" if kept else "nothing"))
        left = sorted(set(os.listdir(out)) - {"src", "disc.iso"})
        if left:
            failures.append("%s: files left behind: %s" % (what, left))

    burn(tool, ["--data", "-o", image, src])
    left = sorted(set(os.listdir(out)) - {"src", "disc.iso"})
    if left or os.path.getsize(image) < 600 * 1024:
        failures.append("a write that succeeds leaves %s and an image of %d bytes" % (left, os.path.getsize(image)))
    for f in failures:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failures else 0


def main():
    kind, tool, fixtures, out = sys.argv[1:5]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    image = os.path.join(out, kind + ".iso")

    if kind == "dvd":
        burn(tool, ["-V", "Movalto DVD", "--verify", "-o", image, os.path.join(fixtures, "dvd", "VIDEO_TS")])
        rc = check(["--image", image, "--folder", os.path.join(fixtures, "dvd"), "--dvd", "--label", "Movalto DVD"])

    elif kind == "engine":
        driver = sys.argv[5]
        src = os.path.join(fixtures, "src")
        folder = os.path.join(out, "authored")
        p = subprocess.run([driver, "-o", folder, "-c", "2", os.path.join(src, "a.mpg") + "@4", "-T",
                            os.path.join(src, "b.mpg") + "@7"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True)
        if p.returncode != 0:
            raise SystemExit("author_driver failed: " + p.stderr)
        burn(tool, ["-V", "Engine DVD", "--verify", "-o", image, os.path.join(folder, "VIDEO_TS")])
        rc = check(["--image", image, "--folder", folder, "--dvd", "--label", "Engine DVD"])

    elif kind == "data":
        rnd = random.Random(12)
        src = os.path.join(out, "data")
        write(os.path.join(src, "README.TXT"), b"plain 8.3 name\n")
        write(os.path.join(src, "notes.txt"), b"lower case\n")
        write(os.path.join(src, "Some Folder", "a very long file name.text"), rnd.randbytes(5000))
        write(os.path.join(src, "Some Folder", "a very long file name.txt"), rnd.randbytes(2048))
        write(os.path.join(src, "Some Folder", "deep", "er", "Ünïcödé 名前.dat"), rnd.randbytes(77))
        # Crosses the builder's 1 MiB buffer and ends inside a sector.
        write(os.path.join(src, "MEDIA", "CLIP.BIN"), rnd.randbytes(3 * 1024 * 1024 + 123))
        write(os.path.join(src, "MEDIA", "EMPTY.BIN"), b"")
        os.makedirs(os.path.join(src, "EMPTYDIR"))
        deep = os.path.join(src, *["LEVEL%d" % k for k in range(2, 12)])
        write(os.path.join(deep, "BOTTOM.TXT"), b"eleven levels down\n")
        write(os.path.join(src, "LEVEL2", "LEVEL3", "LEVEL4", "LEVEL5", "LEVEL6", "LEVEL7", "LEVEL8", "LAST.TXT"),
              b"in the deepest folder ISO 9660 holds\n")
        burn(tool, ["--data", "-V", "Data Disc", "--verify", "-o", image, "--contents", src])
        rc = check(["--image", image, "--folder", src, "--label", "Data Disc"])

    elif kind == "large":
        src = os.path.join(out, "large")
        os.makedirs(src)
        markers = []
        vob = 524272 * 2048  # the largest DVD-Video VOB
        names = ["PART%d.VOB" % i for i in range(1, 6)]
        for i, n in enumerate(names):
            p = os.path.join(src, n)
            with open(p, "wb") as f:
                f.truncate(vob)
                tag = bytes([0xA0 + i]) * 8
                for off in (0, vob - 8):
                    os.pwrite(f.fileno(), tag, off)
                    markers.append("%s:%d:%s" % (n, off, tag.hex()))
        big = 4 * 1024 ** 3 + 512 * 1024 ** 2 + 5
        with open(os.path.join(src, "BIG.BIN"), "wb") as f:
            f.truncate(big)
            for off, tag in ((0, b"first"), ((1 << 32) - 2, b"acrossGiB"), (big - 4, b"last")):
                os.pwrite(f.fileno(), tag, off)
                markers.append("BIG.BIN:%d:%s" % (off, tag.hex()))
        burn(tool, ["--data", "--sparse", "-V", "LARGE", "-o", image, "--contents", src])
        size = os.path.getsize(image)
        print("image size %d bytes" % size)
        rc = check(["--image", image, "--folder", src, "--label", "LARGE", "--no-content"] +
                   sum((["--marker", m] for m in markers), []))
        if size <= 4 * 1024 ** 3 * 2:
            print("FAIL: the image should hold more than 8 GiB", file=sys.stderr)
            rc = 1
    elif kind == "failure":
        rc = check_failed_writes(tool, out)

    else:
        raise SystemExit("unknown kind " + kind)

    if rc == 0:
        shutil.rmtree(out, ignore_errors=True)
    return rc


if __name__ == "__main__":
    sys.exit(main())
