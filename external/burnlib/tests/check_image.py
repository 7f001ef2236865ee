#!/usr/bin/env python3
"""Checks an ISO 9660 + UDF 1.02 image against the folder it was made from,
with tools that read it on their own: isoinfo and xorriso (ISO 9660), 7z and
libdvdread (UDF), udfinfo (the UDF volume structures) and, for DVD-Video,
lsdvd (titles, lengths, chapters and streams through UDF).

  check_image.py --image disc.iso --folder dir [--dvd] [--label L]
                 [--no-content] [--marker path:offset:hex ...]

The folder is what the image's root should hold; with --dvd an empty
AUDIO_TS is expected beside VIDEO_TS even when the folder has none."""

import argparse
import ctypes
import filecmp
import os
import re
import subprocess
import sys
import tempfile

SECTOR = 2048
failures = []


def fail(msg):
    failures.append(msg)
    print("FAIL: " + msg, file=sys.stderr)


def run(cmd, **kw):
    p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace", **kw)
    if p.returncode != 0:
        raise SystemExit("command failed (%d): %s\n%s" % (p.returncode, " ".join(cmd), p.stderr))
    return p.stdout


def expected_tree(folder, dvd):
    """relative path -> size (files) or None (folders)."""
    tree = {}
    for root, dirs, files in os.walk(folder):
        rel = os.path.relpath(root, folder)
        rel = "" if rel == "." else rel + "/"
        for d in dirs:
            tree[rel + d] = None
        for f in files:
            tree[rel + f] = os.path.getsize(os.path.join(root, f))
    if dvd and "VIDEO_TS" in tree and not any(k.upper() == "AUDIO_TS" for k in tree):
        tree["AUDIO_TS"] = None
    return tree


ISO_FILE = re.compile(r"^[A-Z0-9_]{1,8}(\.[A-Z0-9_]{0,3})?$")
ISO_DIR = re.compile(r"^[A-Z0-9_]{1,8}$")


def iso_exact(path, tree):
    """True when every component is already a valid ISO 9660 level 1 name."""
    parts = path.split("/")
    for i, part in enumerate(parts):
        is_dir = i < len(parts) - 1 or tree[path] is None
        if not (ISO_DIR if is_dir else ISO_FILE).match(part):
            return False
    return True


RELOCATION = "DEEPDIRS"


def iso_side(want):
    """The tree as ISO 9660 holds it: a folder below its 8 levels (the root is
    the first) moves into RELOCATION at the root, its subtree with it."""
    moved = {}
    for path in sorted(want, key=lambda p: p.count("/")):
        parent, _, name = path.rpartition("/")
        at = moved.get(parent, parent) if parent else ""
        level = at.count("/") + 2 if at else 1  # the level of the folder the entry is in
        if want[path] is None and level + 1 > 8:
            at = RELOCATION
        moved[path] = (at + "/" if at else "") + name
    tree = {moved[p]: v for p, v in want.items()}
    if any(p.startswith(RELOCATION + "/") for p in tree):
        tree[RELOCATION] = None
    return tree, moved


def isoinfo_listing(image):
    """path -> (size, first LBA, extents); folders have size None."""
    out = run(["isoinfo", "-l", "-i", image])
    entries = {}
    cur = None
    # isoinfo prints the flags of a multi-extent record as "FFFF" without the bracket.
    row = re.compile(r"^([d-])\S+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+\w{3}\s+\d+\s+\d{4}\s+\[\s*(\d+)\s+[0-9A-F]+\]?\s+(.*?)\s*$")
    for line in out.splitlines():
        if line.startswith("Directory listing of "):
            cur = line[len("Directory listing of "):].rstrip("/")
            continue
        m = row.match(line)
        if not m or cur is None:
            continue
        name = m.group(4)
        if name in (".", ".."):
            continue
        name = re.sub(r";1$", "", name)
        if name.endswith("."):
            name = name[:-1]
        path = (cur + "/" + name).lstrip("/")
        if m.group(1) == "d":
            entries[path] = (None, int(m.group(3)), 1)
        elif path in entries:  # another extent of a file over 4 GiB
            size, lba, n = entries[path]
            entries[path] = (size + int(m.group(2)), lba, n + 1)
        else:
            entries[path] = (int(m.group(2)), int(m.group(3)), 1)
    return entries


def xorriso_listing(image):
    # "stdio:" lets xorriso take any path (it refuses /dev/... otherwise).
    p = subprocess.run(["xorriso", "-abort_on", "FAILURE", "-indev", "stdio:" + os.path.abspath(image),
                        "-find", "/", "-exec", "lsdl"],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    if p.returncode != 0:
        raise SystemExit("xorriso failed:\n" + p.stderr)
    entries = {}
    row = re.compile(r"^([d-])\S+\s+\d+\s+\S+\s+\S+\s+(\d+)\s+\w+\s+\d+\s+\S+\s+'(.*)'$")
    for line in p.stdout.splitlines():
        m = row.match(line)
        if m and m.group(3) != "/":
            entries[m.group(3).lstrip("/")] = None if m.group(1) == "d" else int(m.group(2))
    return entries


def udf_listing(image):
    out = run(["7z", "l", "-slt", "-tudf", image])
    entries = {}
    body = out.split("----------\n", 1)[-1]
    for block in body.split("\n\n"):
        fields = dict(l.split(" = ", 1) for l in block.splitlines() if " = " in l)
        if "Path" not in fields:
            continue
        folder = fields.get("Folder") == "+"
        entries[fields["Path"]] = None if folder else int(fields.get("Size") or 0)
    return entries


def compare_exact(what, got, want):
    for k in sorted(set(want) | set(got)):
        if k not in got:
            fail("%s: %s missing" % (what, k))
        elif k not in want:
            fail("%s: unexpected %s" % (what, k))
        elif got[k] != want[k]:
            fail("%s: %s has size %s, expected %s" % (what, k, got[k], want[k]))


def compare_iso(what, got, want):
    """Exact for names that ISO 9660 keeps; otherwise the same shape of tree."""
    def shape(tree):
        return sorted((k.count("/"), tree[k] is None, tree[k] or 0) for k in tree)
    exact = {k: v for k, v in want.items() if iso_exact(k, want)}
    for k, v in exact.items():
        if k not in got:
            fail("%s: %s missing" % (what, k))
        elif got[k] != v:
            fail("%s: %s has size %s, expected %s" % (what, k, got[k], v))
    if shape(got) != shape(want):
        fail("%s: the tree differs from the folder (%d entries, expected %d)" % (what, len(got), len(want)))


def dvd_rank(name):
    n = name.upper()
    fixed = {"VIDEO_TS.IFO": 0, "VIDEO_TS.VOB": 1, "VIDEO_TS.BUP": 2}
    if n in fixed:
        return fixed[n]
    m = re.match(r"^VTS_(\d\d)_(\d)\.(IFO|VOB|BUP)$", n)
    if m:
        ts, part, ext = int(m.group(1)), int(m.group(2)), m.group(3)
        slot = {"IFO": 0, "VOB": 1 + part, "BUP": 11}[ext]
        return 100 + ts * 16 + slot
    return 1 << 30


def check_dvd_order(iso):
    files = [(dvd_rank(os.path.basename(p)), p, v) for p, v in iso.items()
             if p.upper().startswith("VIDEO_TS/") and v[0] is not None]
    files.sort()
    first_data = min(v[1] for v in iso.values() if v[0] is not None)
    if files and files[0][2][1] != first_data:
        fail("VIDEO_TS.IFO is not the first file of the data area")
    for (_, p, (size, lba, _n)), (_, q, (_s2, lba2, _n2)) in zip(files, files[1:]):
        if lba + (size + SECTOR - 1) // SECTOR != lba2:
            fail("%s does not follow %s contiguously (sector %d, expected %d)" %
                 (q, p, lba2, lba + (size + SECTOR - 1) // SECTOR))


def check_udf_bridge(image, iso, want):
    """libdvdread finds each file through UDF at the sector ISO 9660 gives."""
    try:
        lib = ctypes.CDLL("libdvdread.so.8")
    except OSError as e:
        fail("libdvdread: %s" % e)
        return
    lib.DVDOpen.restype = ctypes.c_void_p
    lib.DVDOpen.argtypes = [ctypes.c_char_p]
    lib.UDFFindFile.restype = ctypes.c_uint32
    lib.UDFFindFile.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_uint32)]
    lib.DVDClose.argtypes = [ctypes.c_void_p]
    dvd = lib.DVDOpen(image.encode())
    if not dvd:
        fail("libdvdread cannot open the image")
        return
    try:
        for path, size in want.items():
            if size is None or not path.isascii() or not iso_exact(path, want):
                continue
            n = ctypes.c_uint32(0)
            lba = lib.UDFFindFile(dvd, ("/" + path).encode(), ctypes.byref(n))
            if lba == 0 and size > 0:
                fail("UDF: libdvdread cannot find /%s" % path)
                continue
            if size < (1 << 32) and n.value != size:
                fail("UDF: /%s has size %d, expected %d" % (path, n.value, size))
            if size > 0 and path in iso and iso[path][1] != lba:
                fail("UDF and ISO 9660 disagree on where /%s starts (%d, %d)" % (path, lba, iso[path][1]))
    finally:
        lib.DVDClose(dvd)


def check_content(image, folder, want):
    with tempfile.TemporaryDirectory() as tmp:
        run(["7z", "x", "-tudf", "-y", "-o" + tmp, image])
        for path, size in want.items():
            if size is None:
                continue
            got = os.path.join(tmp, path)
            if not os.path.exists(got):
                fail("content: %s was not extracted" % path)
            elif not filecmp.cmp(got, os.path.join(folder, path), shallow=False):
                fail("content: %s differs from the source" % path)


def check_udfinfo(image, label):
    out = run(["udfinfo", image])
    info = dict(l.split("=", 1) for l in out.splitlines() if "=" in l)
    for key, value in (("udfrev", "1.02"), ("integrity", "closed"), ("accesstype", "readonly")):
        if info.get(key) != value:
            fail("udfinfo: %s is %r, expected %r" % (key, info.get(key), value))
    if label is not None and info.get("label") != label:
        fail("udfinfo: label %r, expected %r" % (info.get("label"), label))


def check_lsdvd(image, folder, label):
    def titles(path):
        p = subprocess.run(["lsdvd", "-x", "-Ox", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           errors="replace")
        if p.returncode != 0:
            fail("lsdvd cannot open %s: %s" % (path, p.stderr.strip()[-300:]))
        if "CHECK_VALUE failed" in p.stderr:
            fail("libdvdread: CHECK_VALUE failed on %s" % path)
        lines = p.stdout.splitlines()
        title = [l for l in lines if l.strip().startswith("<title>")]
        body = [l for l in lines if not l.strip().startswith(("<device>", "<title>"))]
        return body, title
    want, _ = titles(folder)
    got, title = titles(image)
    if not any("<track>" in l for l in want):
        fail("lsdvd finds no title in the source folder")
    if got != want:
        fail("lsdvd: the image's titles differ from the folder's")
    if label is not None:
        iso_label = re.sub(r"[^A-Z0-9_]", "_", label.upper())[:32]
        if not title or iso_label not in title[0]:
            fail("lsdvd: disc title %r, expected %r" % (title, iso_label))
    lengths = [l.strip() for l in got if "<length>" in l]
    print("lsdvd titles: " + " ".join(lengths))


def check_markers(image, iso, markers):
    with open(image, "rb") as f:
        for marker in markers:
            path, offset, hexbytes = marker.rsplit(":", 2)
            data = bytes.fromhex(hexbytes)
            if path not in iso:
                fail("marker: %s not in the image" % path)
                continue
            f.seek(iso[path][1] * SECTOR + int(offset))
            if f.read(len(data)) != data:
                fail("marker: %s at byte %s is not %s" % (path, offset, hexbytes))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--image", required=True)
    ap.add_argument("--folder", required=True)
    ap.add_argument("--dvd", action="store_true")
    ap.add_argument("--label")
    ap.add_argument("--no-content", action="store_true")
    ap.add_argument("--marker", action="append", default=[])
    a = ap.parse_args()

    if not os.path.isfile(a.image):
        raise SystemExit("no image at " + a.image)
    if os.path.getsize(a.image) % SECTOR:
        fail("the image is not a whole number of sectors")
    want = expected_tree(a.folder, a.dvd)
    want_iso, iso_path = iso_side(want)
    iso = isoinfo_listing(a.image)
    compare_iso("isoinfo", {k: v[0] for k, v in iso.items()}, want_iso)
    compare_iso("xorriso", xorriso_listing(a.image), want_iso)
    compare_exact("UDF (7z)", udf_listing(a.image), want)
    check_udfinfo(a.image, a.label)
    check_udf_bridge(a.image, {p: iso[q] for p, q in iso_path.items() if q in iso}, want)
    if a.dvd:
        check_dvd_order(iso)
        check_lsdvd(a.image, a.folder, a.label)
    if not a.no_content:
        check_content(a.image, a.folder, want)
    check_markers(a.image, iso, a.marker)
    if failures:
        print("%d check(s) failed" % len(failures), file=sys.stderr)
        return 1
    print("image %s matches %s (%d entries)" % (a.image, a.folder, len(want)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
