#!/usr/bin/env python3
"""The program folder as a user gets it: its programs carry no debug
information (that stays beside the build, named by each program's debug link),
and its licences are whole: every licence file a shipped text points to is
shipped, and the notice names the GPL text and the pinned source packages.
    check_dist.py DIST SYMBOLS VERSIONS"""
import os
import re
import struct
import sys


def pe_sections(path):
    """Section names and raw data of a PE file (long names resolved through
    the COFF string table, as the GNU tools write them)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"MZ":
        raise ValueError("not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    count, = struct.unpack_from("<H", data, pe + 6)
    symtab, nsyms = struct.unpack_from("<II", data, pe + 12)
    opt_size, = struct.unpack_from("<H", data, pe + 20)
    strtab = symtab + nsyms * 18
    table = pe + 24 + opt_size
    sections = {}
    for i in range(count):
        raw = data[table + 40 * i: table + 40 * i + 40]
        name = raw[:8].rstrip(b"\0").decode("latin-1")
        if name.startswith("/") and symtab:
            off = strtab + int(name[1:])
            name = data[off:data.index(b"\0", off)].decode("latin-1")
        size, pointer = struct.unpack_from("<II", raw, 16)
        sections[name] = data[pointer:pointer + size]
    return sections


# A licence text points to another as `path`, or as "see/read [the] [file] NAME".
BACKTICKED = re.compile(r"`([\w./-]+)`")
# Source files named in a text (which of them a licence covers) are not licence texts.
NAMED = re.compile(r"\b(?i:see|read)\s+(?i:the\s+)?(?i:files?\s+)?((?:COPYING|LICEN[CS]E)[\w.]*)")
LICENCE_NAME = re.compile(r"(\.TXT$|(^|/)(COPYING|LICEN[CS]E|README)[\w.]*$)", re.I)


def referenced_files(text):
    names = {m.group(1).rstrip(".") for m in NAMED.finditer(text)}
    names |= {m.group(1) for m in BACKTICKED.finditer(text) if LICENCE_NAME.search(m.group(1))}
    return names


def main():
    dist, symbols, versions = sys.argv[1:4]
    problems = []
    programs = sorted(n for n in os.listdir(dist) if n.lower().endswith((".exe", ".dll")))
    if not any(n.lower() == "movalto.exe" for n in programs):
        problems.append("no Movalto.exe in %s" % dist)
    for name in programs:
        sections = pe_sections(os.path.join(dist, name))
        debug = sorted(s for s in sections if s.startswith(".debug"))
        if debug:
            problems.append("%s carries debug information: %s" % (name, ", ".join(debug)))
        link = sections.get(".gnu_debuglink")
        if link is None:
            problems.append("%s names no debug information" % name)
            continue
        target = link[:link.index(b"\0")].decode("latin-1")
        if not os.path.isfile(os.path.join(symbols, target)):
            problems.append("%s names %s, which is not in %s" % (name, target, symbols))

    licences = os.path.join(dist, "licenses")
    for folder, _, files in os.walk(licences):
        for f in files:
            path = os.path.join(folder, f)
            with open(path, encoding="utf-8", errors="replace") as h:
                text = h.read()
            for ref in sorted(referenced_files(text)):
                candidates = (os.path.join(folder, ref), os.path.join(folder, os.path.basename(ref)),
                              os.path.join(licences, ref))
                if not any(os.path.isfile(c) for c in candidates):
                    problems.append("%s points to %s, which is not shipped" % (os.path.relpath(path, dist), ref))

    readme = os.path.join(licences, "README.txt")
    if not os.path.isfile(os.path.join(licences, "COPYING.GPLv3")):
        problems.append("licenses/COPYING.GPLv3 (the encoder process's licence) is missing")
    if not os.path.isfile(readme):
        problems.append("licenses/README.txt is missing")
    else:
        with open(readme, encoding="utf-8") as h:
            notice = h.read()
        for needed in ("GNU General Public License", "COPYING.GPLv3", "Movalto developers", "corresponding source"):
            if needed not in notice:
                problems.append("licenses/README.txt does not say \"%s\"" % needed)
        with open(versions, encoding="utf-8") as h:
            for line in h:
                parts = line.split()
                if parts and not parts[0].startswith("#"):
                    pin = "%s=%s" % (parts[0], parts[1])
                    if pin not in notice:
                        problems.append("licenses/README.txt does not name the source package %s" % pin)

    for p in problems:
        print("FAIL " + p)
    if not problems:
        print("ok: %d programs, licences whole" % len(programs))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
