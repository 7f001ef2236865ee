#!/usr/bin/env python3
"""The help file check finds the faults it is there for: a help file compiled
from a small broken set of pages (a missing page, a link to nowhere, an outside
address, a missing picture, a picture that is no PNG, a misnested tag, a
contents entry to nowhere, a picture taken that is not the one compiled in, a
picture compiled in that was not taken) is refused with each fault named, and the same
pages mended pass. The check of the program's words finds a quote that is no
text of the pages' language, and takes labels, formats and names; and holds
the words the pages' pictures show to the same language."""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_help  # noqa: E402
import check_help_words  # noqa: E402

PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082")

PAGE = """<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">
<html><head><meta http-equiv="Content-Type" content="text/html; charset=utf-8"><title>%s</title></head>
<body>%s</body></html>
"""


def make(folder, broken):
    os.makedirs(os.path.join(folder, "images"))
    with open(os.path.join(folder, "images", "shot.png"), "wb") as f:
        f.write(PNG)
    with open(os.path.join(folder, "images", "fake.png"), "wb") as f:
        f.write(b"GIF89a not a png")
    body = '<p><a href="second.htm#top">Second</a> <img src="images/shot.png" alt="shot"></p>'
    if broken:
        body += ('<p><a href="nowhere.htm">x</a> <a href="http://example.invalid/">y</a>'
                 ' <img src="images/none.png" alt="none"> <img src="images/fake.png" alt="fake"></p>'
                 '<h2>Title</h3>')
    pages = {"overview.htm": PAGE % ("Overview", body), "second.htm": PAGE % ("Second", "<p>Second</p>"),
             "third.htm": PAGE % ("Third", "<p>Third</p>")}
    for name, text in pages.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    toc_target = "missing.htm" if broken else "second.htm"
    with open(os.path.join(folder, "toc.hhc"), "w", encoding="utf-8") as f:
        f.write('<html><body><ul><li><object type="text/sitemap"><param name="Name" value="A">'
                '<param name="Local" value="overview.htm"></object><li><object type="text/sitemap">'
                '<param name="Name" value="B"><param name="Local" value="%s"></object></ul></body></html>\n'
                % toc_target)
    # chmcmd takes in the pages that a page links to; a page nothing names is left out.
    files = ["overview.htm", "second.htm", "images/shot.png", "images/fake.png"]
    if not broken:
        files.append("third.htm")
    with open(os.path.join(folder, "help.hhp"), "w", encoding="utf-8") as f:
        f.write("[OPTIONS]\nCompiled file=help.chm\nContents file=toc.hhc\nDefault topic=overview.htm\n"
                "Title=Check Test\n\n[FILES]\n" + "\n".join(files) + "\n")
    subprocess.run(["chmcmd", "help.hhp"], cwd=folder, capture_output=True, check=True, timeout=60)
    taken = os.path.join(folder, "images")
    if broken:
        # The picture taken is not the one compiled in, and fake.png was not taken.
        taken = os.path.join(folder, "taken")
        os.makedirs(taken)
        with open(os.path.join(taken, "shot.png"), "wb") as f:
            f.write(PNG + b"\0")
    return os.path.join(folder, "help.chm"), taken


def check_words(work):
    folder = os.path.join(work, "words")
    os.makedirs(os.path.join(folder, "pages"))
    os.makedirs(os.path.join(folder, "profile", "01_X"))
    with open(os.path.join(folder, "Deutsch.ini"), "wb") as f:
        f.write("\ufeff[MainDialog]\r\n7011=Videodatei(en) hinzufügen\r\n7032=Geschnittene Dauer:\r\n"
                "7091=%d von %d Einträgen sind fehlgeschlagen:\r\n7203=Audiospur #\r\n"
                "[Profile Categories]\r\nMobile Phones=Mobiltelefone\r\n".encode("utf-16-le"))
    with open(os.path.join(folder, "profile", "01_X", "p.xml"), "w", encoding="utf-8") as f:
        f.write('<output_profile><format desc_s="DVD VOB File (*.vob)" ProfileType="Mobile Phones"/></output_profile>')
    quotes = ["Videodatei(en) hinzufügen", "Geschnittene Dauer", "1 von 6 Einträgen sind fehlgeschlagen:",
              "Audiospur #1", "Mobiltelefone", "DVD VOB File (*.vob)", "Add Video File(s)", "Mobile Phones"]
    body = "".join('<p><span class="ui">%s</span></p>' % q for q in quotes)
    body += '<p><span class="ui name">clip.mp4</span></p>'
    with open(os.path.join(folder, "pages", "a.htm"), "w", encoding="utf-8") as f:
        f.write(PAGE % ("A", body))
    faults = check_help_words.check(os.path.join(folder, "pages"), os.path.join(folder, "Deutsch.ini"),
                                    os.path.join(folder, "profile"))
    wanted = ['a.htm: "Add Video File(s)" is no text of Deutsch.ini',
              'a.htm: "Mobile Phones" is no text of Deutsch.ini']
    failures = ["words: not reported: %s" % w for w in wanted if w not in faults]
    failures += ["words: reported: %s" % f for f in faults if f not in wanted]
    return failures


def check_picture_words(work):
    """Pictures taken in the page's language whose every word is a text of it
    pass, however their labels and values are put together; a stale or
    foreign word, a picture of another language, a picture not taken and a
    quote that nearly reads as its picture's word are reported."""
    folder = os.path.join(work, "picture_words")
    pictures = os.path.join(folder, "pictures")
    for sub in ("pages", os.path.join("pictures", "images"), "profile"):
        os.makedirs(os.path.join(folder, sub))
    with open(os.path.join(folder, "Deutsch.ini"), "wb") as f:
        f.write("\ufeff[MainDialog]\r\n7023=Originales Seitenverhältnis beibehalten\r\n7027=Eingabedatei\r\n"
                "7031=Gesamt:\r\n7033=Größe:\r\n7034=Ausgabedatei:\r\n7035=Nicht geschnitten\r\n7037=Fertig\r\n"
                "7041=Wird konvertiert\r\n7062=verbleibend:\r\n7094=Bilder:\r\n"
                "[Burn DVD Disc]\r\n9505=Durchsuchen...\r\n[PROFILE CUSTOM]\r\n10526=Durchsuchen\r\n"
                .encode("utf-16-le"))
    shown = {
        "main": ("Deutsch.ini", [
            ("title", "Eingabedatei"), ("heading", "Eingabedatei"),
            ("cell", "Gesamt: 00:05:00; Nicht geschnitten; Größe: 640x480; Ausgabedatei: 22,27 MB;"),
            ("cell", "Bilder: 1454, Wird konvertiert 16% verbleibend: 00:00:19"), ("cell", "Fertig"),
            ("entry", "6000 KBPS"), ("entry", "2,40X"), ("label", "Durchsuchen"), ("label", "100%"),
            ("name", "Holiday.mp4"), ("name", "Audiospur #0: aac, 1 Kanal"), ("field", "C:\\Movalto\\"),
            ("item", "Garden.mp4"),
            ("entry", "Originales Seitenverhältnis beibehlaten"), ("label", "Upload to PSP"),
            ("cell", "Gesamt: 00:05:00; Nicht geschniten")]),
        "old": ("English.ini", [("label", "Eingabedatei")]),
    }
    for name, (language, texts) in shown.items():
        with open(os.path.join(pictures, "images", name + ".png"), "wb") as f:
            f.write(PNG)
        with open(os.path.join(pictures, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("language\t%s\n" % language + "".join("%s\t%s\n" % text for text in texts))
    body = "".join('<p><img src="images/%s.png" alt="%s"></p>' % (n, n) for n in ("main", "old", "gone"))
    body += "".join('<p><span class="ui">%s</span></p>' % q for q in ("Durchsuchen...", "Gesamt", "Fertig"))
    with open(os.path.join(folder, "pages", "b.htm"), "w", encoding="utf-8") as f:
        f.write(PAGE % ("B", body))
    faults = check_help_words.check(os.path.join(folder, "pages"), os.path.join(folder, "Deutsch.ini"),
                                    os.path.join(folder, "profile"), pictures)
    wanted = ['the picture images/main.png shows "Originales Seitenverhältnis beibehlaten", which is no text of '
              'Deutsch.ini',
              'the picture images/main.png shows "Upload to PSP", which is no text of Deutsch.ini',
              'the picture images/main.png shows "Gesamt: 00:05:00; Nicht geschniten", which is no text of Deutsch.ini',
              'the picture images/old.png was taken in English.ini, not in Deutsch.ini',
              'b.htm: the picture images/gone.png was not taken from the program',
              'b.htm: "Durchsuchen..." is quoted where its picture images/main.png shows "Durchsuchen"']
    failures = ["picture words: not reported: %s" % w for w in wanted if w not in faults]
    failures += ["picture words: reported: %s" % f for f in faults if f not in wanted]
    return failures


def main():
    failures = []
    with tempfile.TemporaryDirectory() as work:
        chm, taken = make(os.path.join(work, "broken"), True)
        broken = check_help.check(chm, os.path.join(work, "broken"), taken)
        text = "\n".join(broken)
        for expected in ["chmls does not list third.htm",
                         "overview.htm: the link 'nowhere.htm' is not in the file",
                         "overview.htm: the link 'http://example.invalid/' leads outside the file",
                         "overview.htm: the picture 'images/none.png' is not in the file",
                         "overview.htm: the picture images/fake.png is no PNG",
                         "toc.hhc: the entry 'missing.htm' is not in the file",
                         "xmllint on overview.htm",
                         "images/shot.png is not the picture taken in",
                         "images/fake.png was not taken from the program"]:
            if expected not in text:
                failures.append("not reported: %s" % expected)
        chm, taken = make(os.path.join(work, "mended"), False)
        mended = check_help.check(chm, os.path.join(work, "mended"), taken)
        failures += ["reported for mended pages: %s" % fault for fault in mended]
        failures += check_words(work)
        failures += check_picture_words(work)
    for failure in failures:
        print(failure)
    if not failures:
        print("the check reports each fault and passes mended pages")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
