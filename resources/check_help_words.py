#!/usr/bin/env python3
"""The program's words that help pages quote are the window's own texts in the
pages' language, and so are the words their pictures show.

  check_help_words.py PAGES_DIR LANGUAGE_FILE PROFILE_DIR [PICTURES_DIR]

Each <span class="ui"> of a page (a button, a setting, a message) must be a
text of LANGUAGE_FILE (the language file of the window the pages describe), as
the window shows it: a value whole, a label without its closing colon, or a
format with its numbers and names filled in; or a name the profiles of
PROFILE_DIR give (a profile, a category, a quick setting or a value), through
the language file's sections that translate them. Names that are the same in
every language (files, folders, keys, a disc's size) are marked
class="ui name" and are not looked up.

PICTURES_DIR holds the pictures taken from the program (images/<name>.png) and
beside each the texts it shows (<name>.txt: its language file, then a line
"kind<TAB>text" for each text). With it, each picture a page shows must have
been taken in LANGUAGE_FILE; each word it shows (a title, a label, a heading,
a list's entry, a cell of the file list) must be a text of LANGUAGE_FILE as
above, or be made of such texts and values (a label and its value, a status
line, a number with its unit); and a quote of the page that nearly reads as a
word of its pictures must read as that word.
Prints each fault and exits 1 when there is one.
"""
import difflib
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
    """The text of each span of class ui that is no name of every language, and
    the pictures of the page."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.quotes = []
        self.pictures = []
        self.stack = []  # for each open span: whether it is a quote being read

    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.pictures.append(dict(attrs).get("src") or "")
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


# Of the texts a picture's file lists, these kinds are the program's own
# words; the others (a file's name, a folder, a device, a track's codec, a
# field's value) are names of this machine and its files.
WORD_KINDS = ("title", "label", "heading", "entry", "cell")


def read_shown(path):
    """The language file a picture was taken in, and the [(kind, text)] it shows."""
    language, texts = "", []
    with open(path, encoding="utf-8") as f:
        for line in f:
            kind, _, text = line.rstrip("\n").partition("\t")
            if kind == "language":
                language = text
            elif text:
                texts.append((kind, text.replace("\\n", "\n")))
    return language, texts


def is_text(text, whole, patterns):
    return text in whole or any(p.match(text) for p in patterns)


# A value among a picture's words: a number with its unit ("6000 KBPS",
# "22.27 MB", "2.40X") or a frame size ("640x480").
VALUE = re.compile(r"(?<![^\W\d_])\d[\d.,]*(?:x\d+|\s?[A-Z]{1,4})(?![^\W\d_])")


def is_word(text, whole, patterns, words):
    """Whether a picture's text is the program's: a text of the language, or
    made of texts of the language (`words`, longest first) and values, as a
    label and its value ("Total: 00:05:00") or a status line is."""
    text = " ".join(text.split())
    if is_text(text, whole, patterns):
        return True
    rest = VALUE.sub(" ", text)
    for word in words:
        if word in rest:
            rest = re.sub(r"(?<![^\W\d_])%s(?![^\W\d_])" % re.escape(word), " ", rest)
    return not re.search(r"[^\W\d_]", rest)


def near(quote, shown):
    """Whether a quote nearly reads as a shown word without being it: the same
    words written otherwise, or a few letters apart. Texts apart only in their
    numbers are different texts, and a label quoted without the value shown
    after it is that label."""
    a, b = quote.rstrip(":").strip(), shown.rstrip(":").strip()
    if a == b or re.sub(r"\d+", "#", a) == re.sub(r"\d+", "#", b):
        return False
    if re.search(r"(?<![^\W\d_])%s(?![^\W\d_])" % re.escape(a), b):
        return False
    return a.casefold() == b.casefold() or difflib.SequenceMatcher(None, a, b).ratio() >= 0.85


def picture_words(pictures_dir, picture, language_file, whole, patterns, words):
    """The faults of a picture's texts, and the program's words it shows."""
    language, texts = read_shown(os.path.join(pictures_dir, picture + ".txt"))
    faults, shown = [], []
    if language.casefold() != os.path.basename(language_file).casefold():
        faults.append("the picture images/%s.png was taken in %s, not in %s"
                      % (picture, language or "no language", os.path.basename(language_file)))
    for kind, text in texts:
        text = " ".join(text.split())
        if kind not in WORD_KINDS:
            continue
        if is_word(text, whole, patterns, words):
            shown.append(text)
        else:
            faults.append("the picture images/%s.png shows \"%s\", which is no text of %s"
                          % (picture, text, os.path.basename(language_file)))
    return faults, shown


def check(pages_dir, language_file, profile_dir, pictures_dir=None):
    whole, patterns = texts_of(read_ini(language_file), profile_dir)
    words = sorted((w for w in whole if re.search(r"[^\W\d_]", w)), key=len, reverse=True)
    faults, pictures = [], {}
    pages = sorted(glob.glob(os.path.join(pages_dir, "*.htm")))
    if not pages:
        faults.append("no pages in %s" % pages_dir)
    for page in pages:
        name = os.path.basename(page)
        parser = Quotes()
        with open(page, encoding="utf-8") as f:
            parser.feed(f.read())
        quotes = [" ".join(quote.split()) for quote in parser.quotes]
        for quote in quotes:
            if not is_text(quote, whole, patterns):
                faults.append("%s: \"%s\" is no text of %s" % (name, quote, os.path.basename(language_file)))
        if pictures_dir is None:
            continue
        for src in parser.pictures:
            picture = os.path.splitext(os.path.basename(src))[0]
            if not os.path.isfile(os.path.join(pictures_dir, "images", picture + ".png")) or \
                    not os.path.isfile(os.path.join(pictures_dir, picture + ".txt")):
                faults.append("%s: the picture %s was not taken from the program" % (name, src))
                continue
            if picture not in pictures:
                pictures[picture] = picture_words(pictures_dir, picture, language_file, whole, patterns, words)
                faults += pictures[picture][0]
            for quote in quotes:
                for word in pictures[picture][1]:
                    if near(quote, word):
                        faults.append("%s: \"%s\" is quoted where its picture %s shows \"%s\""
                                      % (name, quote, src, word))
    return faults


def main():
    if len(sys.argv) not in (4, 5):
        raise SystemExit(__doc__)
    faults = check(*sys.argv[1:])
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print("help words: every quote of %s%s is a text of %s" % (sys.argv[1], " and every word of its pictures"
                                                               if len(sys.argv) == 5 else "",
                                                               os.path.basename(sys.argv[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
