#!/usr/bin/env python3
"""Compares the program's XML reader with a conforming XML processor.

Each document (a table of legal XML below, and every shipped profile file) is
read by Python's xml.etree and by markup_dump (the reader, under Wine); both
write one line per element in document order: depth, name and the non-empty
values of the document's attributes. The lines must be the same.

  markup_conformance.py <wine-run> <markup_dump.exe> <profile folder> <work folder>
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

CASES = [
    ("greater-than in a value", '<a x="1 > 0" y=\'2>1\'><b z="3"/></a>'),
    ("greater-than in an empty element's value", '<r><a x="a>b"/><c d="e>"/></r>'),
    ("empty-tag mark in a value", '<a x="/>"><b/><c y="/"/></a>'),
    ("numeric references", '<a t="&#65;&#x41;&#x3C;b/&#x3e;" n="&#10;&#9;&#13;" e="&#xE9;&#x1F600;"/>'),
    ("white space in values", '<a t="one\ttwo\nthree\r\nfour\rfive" u="  kept  "/>'),
    ("named references", '<a t="6&gt;7 &amp; &lt;x&gt; &quot;q&quot; &apos;s"/>'),
    ("special nodes", '<?xml version="1.0" encoding="UTF-16"?><!DOCTYPE a [<!ELEMENT a ANY>]>'
                      '<!-- c > --><a><![CDATA[<b/>]]><?pi x?><c d="1"/><!-- </a> --></a>'),
    ("spaces around equals", '<a x = "1"\n y\t=\t\'2\'\n/>'),
    ("quotes inside quotes", '<a x=\'say "hi"\' y="it\'s"/>'),
    ("nesting and text", '<r><s n="1"><t/></s><s n="2"/><u>1 &gt; 0 &amp; more > less</u></r>'),
    ("white space in end tags", '<a><b></b ></a\n>'),
    ("names that share a start", '<a xy="1" x="2"><ab/><a/></a>'),
    ("other scripts", '<a t="\u00e9\u4e2d\u0416"><\u00e9l\u00e9ment v="\u03b1"/></a>'),
    ("content after the top element", '<a/><!-- trailing -->\n'),
]


def escape(text):
    out = []
    data = text.encode("utf-16-le")
    for i in range(0, len(data), 2):
        unit = data[i] | (data[i + 1] << 8)
        ch = chr(unit) if unit < 0xD800 or unit > 0xDFFF else None
        if ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\\":
            out.append("\\\\")
        elif ch is None or unit < 0x20 or unit > 0x7E:
            out.append("\\u%04x" % unit)
        else:
            out.append(ch)
    return "".join(out)


def expected(root, names):
    lines = []

    def walk(element, depth):
        line = "%d %s" % (depth, escape(element.tag))
        for name in names:
            value = element.get(name)
            if value:
                line += " %s=%s" % (escape(name), escape(value))
        lines.append(line)
        for child in element:
            walk(child, depth + 1)

    walk(root, 0)
    return lines


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def main():
    wine_run, dumper, profiles, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    documents = []  # (label, path, root)
    for index, (label, text) in enumerate(CASES):
        path = os.path.join(work, "case%02d.xml" % index)
        data = b"\xff\xfe" + text.encode("utf-16-le")
        with open(path, "wb") as f:
            f.write(data)
        documents.append((label, path, ET.fromstring(data)))
    for folder, _, files in sorted(os.walk(profiles)):
        for name in sorted(files):
            if name.lower().endswith(".xml"):
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    documents.append((os.path.relpath(path, profiles), path, ET.fromstring(f.read())))

    list_path = os.path.join(work, "documents.txt")
    out_path = os.path.join(work, "dump.txt")
    with open(list_path, "w", encoding="utf-8", newline="\r\n") as f:
        for _, path, root in documents:
            names = sorted({n for e in root.iter() for n in e.attrib})
            f.write("%s\t%s\n" % (wine_path(path), ",".join(names)))
    if os.path.exists(out_path):
        os.remove(out_path)
    run = subprocess.run([wine_run, dumper, wine_path(list_path), wine_path(out_path)], timeout=600)
    if run.returncode != 0 or not os.path.exists(out_path):
        print("markup_dump failed (exit %d)" % run.returncode)
        return 1

    got = {}
    current = None
    with open(out_path, encoding="ascii") as f:
        for line in f.read().splitlines():
            if line.startswith("== "):
                current = []
                got[line[3:]] = current
            elif current is not None:
                current.append(line)

    failures = 0
    for label, path, root in documents:
        names = sorted({n for e in root.iter() for n in e.attrib})
        want = expected(root, names)
        have = got.get(escape(wine_path(path)))
        if have != want:
            failures += 1
            print("DIFFERENT: %s" % label)
            print("  xml.etree: %s" % " | ".join(want))
            print("  reader:    %s" % (" | ".join(have) if have is not None else "(nothing)"))
    print("%d documents compared, %d different" % (len(documents), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
