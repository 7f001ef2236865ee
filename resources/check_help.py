#!/usr/bin/env python3
"""Reads a compiled help file back and checks it.

  check_help.py HELP_CHM SOURCE_DIR PICTURES_DIR

- chmls lists overview.htm, every page of SOURCE_DIR and every file the
  project file names;
- the file's default topic is overview.htm and its title is set;
- every link and picture of the pages, of the contents and of the index names
  a file inside the help file (no outside address, no missing file);
- xmllint --html reports nothing for any page;
- every picture is a PNG;
- each picture of PICTURES_DIR (those taken from the program in the pages'
  language) is the one in the file under its name, and the file holds no
  picture that was not taken.
Prints each fault and exits 1 when there is one.
"""
import glob
import html.parser
import os
import posixpath
import subprocess
import sys
import tempfile
import urllib.parse


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.targets = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "a" and "href" in a:
            self.targets.append(("link", a["href"]))
        elif tag == "img":
            self.targets.append(("picture", a.get("src", "")))
        elif tag == "link" and a.get("rel", "").lower() == "stylesheet":
            self.targets.append(("style sheet", a.get("href", "")))
        elif tag == "param" and (a.get("name") or "").lower() == "local":
            self.targets.append(("entry", a.get("value", "")))


def run(args):
    return subprocess.run(args, capture_output=True, text=True, timeout=60)


def listed_names(chm):
    out = run(["chmls", "-n", "list", chm])
    if out.returncode != 0:
        raise SystemExit("chmls cannot read %s: %s" % (chm, out.stderr))
    return {line.strip().lstrip("/") for line in out.stdout.splitlines() if line.startswith("/")}


def project_files(source_dir):
    files, options, section = [], {}, None
    with open(os.path.join(source_dir, "help.hhp"), encoding="utf-8") as hhp:
        for line in hhp:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1].upper()
            elif line and section == "FILES":
                files.append(line.replace("\\", "/"))
            elif "=" in line and section == "OPTIONS":
                key, value = line.split("=", 1)
                options[key.strip().lower()] = value.strip()
    return files, options


def check(chm, source_dir, pictures_dir):
    faults = []
    names = listed_names(chm)
    files, options = project_files(source_dir)
    pages = sorted(os.path.basename(p) for p in glob.glob(os.path.join(source_dir, "*.htm")))
    wanted = ["overview.htm"] + pages + files + [options.get("contents file", ""), options.get("index file", "")]
    for name in wanted:
        if name and name not in names:
            faults.append("chmls does not list %s" % name)

    system = run(["chmls", "printsystem", chm]).stdout
    if "Default topic from [options]  :overview.htm" not in system:
        faults.append("the default topic is not overview.htm")
    title = options.get("title", "")
    if not title or ("Title from [options]          :%s" % title) not in system:
        faults.append("the title %r is not in the file" % title)

    with tempfile.TemporaryDirectory() as work:
        out = run(["chmls", "extractall", chm, work])
        if out.returncode != 0:
            faults.append("chmls cannot extract the file: %s" % out.stderr)
        readable = sorted(n for n in names if n.endswith((".htm", ".hhc", ".hhk")))
        for name in readable:
            path = os.path.join(work, name)
            if not os.path.isfile(path):
                faults.append("%s cannot be extracted" % name)
                continue
            if name.endswith(".htm"):
                lint = run(["xmllint", "--html", "--noout", path])
                report = (lint.stdout + lint.stderr).strip()
                if lint.returncode != 0 or report:
                    faults.append("xmllint on %s: %s" % (name, report or "exit %d" % lint.returncode))
            parser = Links()
            with open(path, encoding="utf-8") as f:
                parser.feed(f.read())
            for kind, target in parser.targets:
                parts = urllib.parse.urlsplit(target)
                if parts.scheme or parts.netloc or not parts.path:
                    faults.append("%s: the %s %r leads outside the file" % (name, kind, target))
                    continue
                resolved = posixpath.normpath(posixpath.join(posixpath.dirname(name), parts.path))
                if resolved not in names:
                    faults.append("%s: the %s %r is not in the file" % (name, kind, target))
                elif kind == "picture":
                    with open(os.path.join(work, resolved), "rb") as picture:
                        if picture.read(8) != b"\x89PNG\r\n\x1a\n":
                            faults.append("%s: the picture %s is no PNG" % (name, resolved))
        taken = sorted(os.path.basename(p) for p in glob.glob(os.path.join(pictures_dir, "*.png")))
        for name in taken:
            inside = os.path.join(work, "images", name)
            with open(os.path.join(pictures_dir, name), "rb") as mine:
                wanted_bytes = mine.read()
            compiled = b""
            if os.path.isfile(inside):
                with open(inside, "rb") as found:
                    compiled = found.read()
            if compiled != wanted_bytes:
                faults.append("images/%s is not the picture taken in %s" % (name, pictures_dir))
        for name in sorted(n for n in names if n.startswith("images/") and n.endswith(".png")):
            if posixpath.basename(name) not in taken:
                faults.append("%s was not taken from the program (it is not in %s)" % (name, pictures_dir))
    return faults


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    faults = check(sys.argv[1], sys.argv[2], sys.argv[3])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("help file: %d pages checked" % len(glob.glob(os.path.join(sys.argv[2], "*.htm"))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
