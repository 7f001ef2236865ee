#!/usr/bin/env python3
"""The program's words that help pages quote are the window's own texts in the
pages' language.

  check_help_words.py PAGES_DIR LANGUAGE_FILE PROFILE_DIR

Each <span class="ui"> of a page (a button, a setting, a message) must be a
text of LANGUAGE_FILE (the language file of the window the pages describe), as
the window shows it: a value whole, a label without its closing colon, or a
format with its numbers and names filled in; or a name the profiles of
PROFILE_DIR give (a profile, a category, a quick setting or a value), through
the language file's sections that translate them. Names that are the same in
every language (files, folders, keys, a disc's size) are marked
class="ui name" and are not looked up. Prints each quote that is no such text and exits 1 when there
is one.
"""
import glob
import html.parser
import os
import re
import sys
import xml.etree.ElementTree as ElementTree


def read_ini(path):
    """{section: {key: value}} of a language file, UTF-16 with its mark or UTF-8."""
    with open(path, "rb") as f:
        raw = f.read()
    if raw.startswith(b"\xff\xfe") or raw.startswith(b"\xfe\xff"):
        text = raw.decode("utf-16")
    else:
        text = raw.decode("utf-8-sig", errors="replace")
    sections, section = {}, ""
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
            sections.setdefault(section, {})
        elif "=" in line and not line.startswith(";"):
            key, value = line.split("=", 1)
            sections.setdefault(section, {})[key.strip()] = value.strip().replace("\\n", "\n")
    return sections


def profile_names(profile_dir, sections):
    """The profiles' names as the window shows them in the language of `sections`."""
    categories = sections.get("Profile Categories", {})
    quick = sections.get("Quick Settings", {})
    values = sections.get("Profile Values", {})
    names = set()
    for path in glob.glob(os.path.join(profile_dir, "*", "*.xml")):
        try:
            root = ElementTree.parse(path).getroot()
        except ElementTree.ParseError:
            continue
        for element in root.iter():
            a = element.attrib
            if element.tag == "format":
                names.add(a.get("desc_s", ""))
                kind = a.get("ProfileType", "")
                names.add(categories.get(kind, kind))
            elif element.tag == "item" and "name" in a:
                names.add(quick.get(a["name"], a["name"]))
            elif "value" in a:
                names.add(values.get(a["value"], a["value"]))
    for english, shown in categories.items():
        names.add(shown or english)
    names.discard("")
    return names


def format_pattern(value):
    """A regular expression for a text with printf or %1 places, or None."""
    if not re.search(r"%(\d|[-+ 0#]*\d*(\.\d+)?(I64|l|h)?[dusSfx])", value):
        return None
    parts = re.split(r"(%\d|%[-+ 0#]*\d*(?:\.\d+)?(?:I64|l|h)?[dusSfx])", value)
    pattern = ""
    for n, part in enumerate(parts):
        if n % 2 == 0:
            pattern += re.escape(part)
        elif part[-1] in "dux":
            pattern += r"\d+"
        else:
            pattern += r".+"
    return re.compile(pattern + r"\Z")


class Quotes(html.parser.HTMLParser):
    """The text of each span of class ui that is no name of every language."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.quotes = []
        self.stack = []  # for each open span: whether it is a quote being read

    def handle_starttag(self, tag, attrs):
        if tag != "span":
            return
        classes = (dict(attrs).get("class") or "").split()
        quote = "ui" in classes and "name" not in classes
        self.stack.append(quote)
        if quote:
            self.quotes.append("")

    def handle_endtag(self, tag):
        if tag == "span" and self.stack:
            self.stack.pop()

    def handle_data(self, data):
        if self.stack and self.stack[-1]:
            self.quotes[-1] += data


def texts_of(sections, profile_dir):
    whole, patterns = set(), []
    for keys in sections.values():
        for value in keys.values():
            if not value:
                continue
            whole.add(value)
            # A label is quoted without its colon, a numbered name ("Audio Stream #") with its number.
            if value.endswith(":"):
                whole.add(value[:-1].rstrip())
            if value.endswith("#"):
                patterns.append(re.compile(re.escape(value) + r"\d+\Z"))
            pattern = format_pattern(value)
            if pattern:
                patterns.append(pattern)
    whole |= profile_names(profile_dir, sections)
    return whole, patterns


def check(pages_dir, language_file, profile_dir):
    whole, patterns = texts_of(read_ini(language_file), profile_dir)
    faults = []
    pages = sorted(glob.glob(os.path.join(pages_dir, "*.htm")))
    if not pages:
        faults.append("no pages in %s" % pages_dir)
    for page in pages:
        parser = Quotes()
        with open(page, encoding="utf-8") as f:
            parser.feed(f.read())
        for quote in parser.quotes:
            quote = " ".join(quote.split())
            if quote in whole or any(p.match(quote) for p in patterns):
                continue
            faults.append("%s: \"%s\" is no text of %s" % (os.path.basename(page), quote,
                                                         os.path.basename(language_file)))
    return faults


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    faults = check(*sys.argv[1:])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("help words: every quote of %s is a text of %s" % (sys.argv[1], os.path.basename(sys.argv[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
