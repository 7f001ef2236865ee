#!/usr/bin/env python3
"""check_case_table.py's verdicts on a small recorded table, with a few
outputs and one source made here by ffmpeg.

Damaged rows: a refusal passes only with the probe's own reason (every
probe's log ends with what it read), a failed conversion only for a named
reason, a conversion "complete" without its output fails, the listed length
lies between the frames a demuxer reads and the content, the output lasts
what was listed and holds every stream whose frames are read. Rows of shapes
and ordinary files: the listed and output lengths, the marks, the streams, no
mend unless the row says its file is mended. Each Stop of either is judged by
the time to its end reply, and a row whose Stops were never run fails.

usage: check_case_table_test.py [CHECKER]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 "check_case_table.py")
READ_LINE = "Check media {0}: read 0.01 MiB of its 0.01 MiB, opened 1 time"
FAILED_LOG = "Convert {0} failed: {1}"
# What the encoder says of a source it could not read to its end: a named
# reason longer than a row shows.
CUT_SHORT = ("C:\\Users\\someone\\Videos\\" + "a folder of recordings\\" * 5 + "clip.ts ended at 2.10 s of its 4.00 s "
             "(Invalid data found when processing input): it could not be read to its end")

# The outputs: 4 s of a dark picture at 25 fps, white for two frames at 1 s
# and 3 s, and of silence with a beep at each; one without its sound.
PICTURE = ["-f", "lavfi", "-i", "color=c=0x202020:s=160x120:r=25:d=4,"
           "drawbox=c=white:t=fill:enable='between(n,25,26)+between(n,75,76)'"]
SOUND = ["-f", "lavfi", "-i", "aevalsrc='0.5*sin(2*PI*1000*t)*(between(t,1,1.06)+between(t,3,3.06))':s=48000:d=4"]
H264_AAC = ["-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"]
# A steady quiet tone, whole and with 21.5 of its cycles (49 ms) cut out at 2 s.
TONE = 437
FIXTURES = {
    "va.mp4": [*PICTURE, *SOUND, *H264_AAC],
    "v.mp4": [*PICTURE, *H264_AAC, "-an"],
    "tone.mp4": ["-f", "lavfi", "-i", f"aevalsrc='0.1*sin(2*PI*{TONE}*t)':s=48000:d=4", "-c:a", "aac"],
    "tone_cut.mp4": ["-f", "lavfi", "-i", f"aevalsrc='0.1*sin(2*PI*{TONE}*(t+21.5/{TONE}*gte(t,2)))':s=48000:d=4",
                     "-c:a", "aac"],
}
# The source of the damaged rows whose frames are read: picture and sound, 4 s.
SOURCE = [*PICTURE, *SOUND, "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"]


def probe(name, listed=None, reason=""):
    record = {"job": "probe", "case": name, "scan": "default", "peak_mb": 50,
              "log": READ_LINE.format(name)}
    if listed is None:
        record.update(end="media", supported=0, listed=0, reason=reason)
    else:
        record.update(end="media", supported=1, listed=listed, reason="")
    return record


def convert(name, end, log="", profile="mp4s", scan="default", output="va.mp4", mends=0):
    return {"job": "convert", "case": name, "profile": profile, "scan": scan, "end": end, "peak_mb": 60,
            "output": output, "log": log, "mends": mends}


def stops(name, seconds=0.2, early=0.1, profile="mp4s"):
    """Its Stops: the early one met the reading of the time line unless it was slow."""
    return [{"job": job, "case": name, "profile": profile, "scan": "default", "end": "complete", "peak_mb": 60,
             "stop_seconds": value, "met_reading": int(job == "early_stop" and early < 3)}
            for job, value in (("stop", seconds), ("early_stop", early))]


def failed(name, reason, **listing):
    """A damaged file listed at 4 s whose conversion failed for `reason`."""
    return [probe(name, 4.0), convert(name, "exception", FAILED_LOG.format(name, reason) if reason else "a line"),
            *stops(name, **listing)]


def listed_damaged(name, listed, output="va.mp4"):
    """A damaged file listed at `listed` and converted to `output`."""
    return [probe(name, listed), convert(name, "complete", output=output), *stops(name)]


# name: (records, the problem its row must show; None: it passes)
DAMAGED = {
    "refused_saying_why.ts": ([probe("refused_saying_why.ts", reason="it holds no stream")], None),
    "refused_without_reason.ts": ([probe("refused_without_reason.ts")], "refused without a reason"),
    "failed_saying_why.ts": (failed("failed_saying_why.ts", "source failed_saying_why.ts: cannot open: Invalid data "
                                    "found when processing input"), None),
    "failed_cut_short.ts": (failed("failed_cut_short.ts", CUT_SHORT), None),
    "failed_in_other_words.ts": (failed("failed_in_other_words.ts", "the file's index is damaged"),
                                 "failed for no named reason: the file's index is damaged"),
    "failed_in_ffmpeg_words.ts": (failed("failed_in_ffmpeg_words.ts", "Invalid data found when processing input"),
                                  "failed for no named reason"),
    "failed_unexpectedly.ts": (failed("failed_unexpectedly.ts", "the encoder failed unexpectedly: vector"),
                               "failed for no named reason"),
    "failed_without_reason.ts": (failed("failed_without_reason.ts", ""), "failed for no named reason: no reason"),
    "completed_without_output.ts": (listed_damaged("completed_without_output.ts", 4.0, "none.mp4"), "is missing"),
    "slow_stop.ts": (failed("slow_stop.ts", CUT_SHORT, seconds=12.5), "ended 12.50 s after its Stop"),
    "slow_early_stop.ts": (failed("slow_early_stop.ts", CUT_SHORT, early=8.0), "ended 8.00 s after its Stop"),
    "never_stopped.ts": (failed("never_stopped.ts", CUT_SHORT)[:2], "not run"),
    # Sources of 4 s of frames (SOURCE).
    "listed_whole.ts": (listed_damaged("listed_whole.ts", 4.0), None),
    "listed_long.ts": (listed_damaged("listed_long.ts", 6.0), "listed at 6.00 s for 4 s"),
    "listed_short.ts": (listed_damaged("listed_short.ts", 2.0), "listed at 2.00 s for 4 s"),
    "stream_lost.ts": (listed_damaged("stream_lost.ts", 4.0, "v.mp4"), "holds v for va"),
}
# Damaged rows of 8 s of content of which a demuxer reads 4 s of frames: a
# listing at the frames' length passes, an output short of what was listed
# does not.
CONTENT_PAST_FRAMES = {
    "listed_at_frames.ts": (listed_damaged("listed_at_frames.ts", 4.0), None),
    "output_short.ts": (listed_damaged("output_short.ts", 8.0), "s for 8.00 s listed"),
}
FRAMED = ("listed_whole.ts", "listed_long.ts", "listed_short.ts", "stream_lost.ts", *CONTENT_PAST_FRAMES)


def shape(name, listed=4.0, output="va.mp4", mends=0, **stop_times):
    """A shape converted to MP4, and again with no time line kept, each to `output`."""
    return [probe(name, listed), convert(name, "complete", profile="mp4", output=output, mends=mends),
            convert(name, "complete", profile="mp4", scan="uncached", output=output),
            *stops(name, profile="mp4", **stop_times)]


BOTH_MARKS = "1.000:va,3.000:va"
# name: (records, its content, its marks, whether it is mended on purpose,
# the problem its MP4 row must show (None: it passes), and whether its row
# with no time line kept shows it too (it has no Stops, and is not mended))
SHAPES = {
    "shape_whole": (shape("shape_whole"), 4, BOTH_MARKS, False, None, False),
    "shape_slow_stop": (shape("shape_slow_stop", seconds=12.5), 4, BOTH_MARKS, False, "ended 12.50 s after its Stop",
                        False),
    "shape_slow_early_stop": (shape("shape_slow_early_stop", early=8.0), 4, BOTH_MARKS, False,
                              "ended 8.00 s after its Stop", False),
    "shape_never_stopped": (shape("shape_never_stopped")[:3], 4, BOTH_MARKS, False, "not run", False),
    "shape_listed_long": (shape("shape_listed_long", 6.0), 4, BOTH_MARKS, False, "listed at 6.00 s for 4 s", True),
    "shape_output_short": (shape("shape_output_short", 6.0), 6, BOTH_MARKS, False, "s for 6.00 s listed",
                           True),
    # Listed within its slack of the content, and output within its slack of
    # that: past the content by more than either allows.
    "shape_output_past_content": (shape("shape_output_past_content", 3.9), 3.45, BOTH_MARKS, False,
                                  "s for 3.45 s of content", True),
    "shape_refused_output_short": ([probe("shape_refused_output_short", reason="it is damaged"),
                                    *shape("shape_refused_output_short")[1:]], 6, BOTH_MARKS, False,
                                   "s for 6 s of content", True),
    "shape_mark_missing": (shape("shape_mark_missing"), 4, "1.000:va,2.000:a,3.000:va", False,
                           "the beep of 2.00 s is nearest at", True),
    "shape_mark_unlisted": (shape("shape_mark_unlisted"), 4, "1.000:va,3.000:a", False,
                            "a flash at 3.00 s where none belongs", True),
    "shape_stream_lost": (shape("shape_stream_lost", output="v.mp4"), 4, BOTH_MARKS, False, "holds v for va", True),
    "shape_mended": (shape("shape_mended", mends=3), 4, BOTH_MARKS, False, "read through mends at 3 places", False),
    "shape_mended_on_purpose": (shape("shape_mended_on_purpose", mends=3), 4, BOTH_MARKS, True, None, False),
    "tone_whole": (shape("tone_whole", output="tone.mp4"), 4, "", False, None, False),
    "tone_cut": (shape("tone_cut", output="tone_cut.mp4"), 4, "", False, "the tone breaks at 1.9", True),
}
# The shapes of sound alone, with a tone.
SOUND_ALONE = ("tone_whole", "tone_cut")


class RecordedTable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.clips, cls.outputs = tempfile.mkdtemp(), tempfile.mkdtemp()
        for name, args in [*FIXTURES.items(), ("source.ts", SOURCE)]:
            folder = cls.clips if name == "source.ts" else cls.outputs
            subprocess.run(["ffmpeg", "-v", "error", "-y", *args, "-t", "4", os.path.join(folder, name)], check=True,
                           timeout=120)
        for name in FRAMED:
            os.link(os.path.join(cls.clips, "source.ts"), os.path.join(cls.clips, name))
        cases, records = [], []
        for rows, content in ((DAMAGED, 4), (CONTENT_PAST_FRAMES, 8)):
            for name, (made, _) in rows.items():
                cases.append(f"{name}|{content}|va|mutated|mp4s|0||0|a damaged file")
                records += made
        for name, (made, seconds, marks, mended, *_) in SHAPES.items():
            kinds, tone = ("a", TONE) if name in SOUND_ALONE else ("va", 0)
            cases.append(f"{name}|{seconds}|{kinds}|shape|mp4|0|{marks}|{tone}|a shape|{int(mended)}")
            records += made
        with open(os.path.join(cls.clips, "cases.txt"), "w") as f:
            f.write("\n".join(cases) + "\n")
        with open(os.path.join(cls.outputs, "results.jsonl"), "w") as f:
            f.write("".join(json.dumps(record) + "\n" for record in records))
        cls.result = subprocess.run([sys.executable, CHECKER, cls.clips, cls.outputs], capture_output=True,
                                    text=True, timeout=300)
        # (case, output) -> its line
        cls.lines = {tuple(line.split()[:2]): line for line in cls.result.stdout.splitlines() if len(line.split()) > 2}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.clips)
        shutil.rmtree(cls.outputs)

    def verdict(self, case, output, problem):
        line = self.lines.get((case, output), "")
        self.assertTrue(line, self.result.stdout + self.result.stderr)
        if problem is None:
            self.assertTrue(line.rstrip().endswith("PASS"), line)
        else:
            self.assertIn("FAIL", line)
            self.assertIn(problem, line)

    def test_damaged_rows(self):
        for name, (_, problem) in {**DAMAGED, **CONTENT_PAST_FRAMES}.items():
            with self.subTest(name):
                self.verdict(name, "mp4s", problem)

    def test_shape_rows(self):
        for name, (_, _, _, _, problem, uncached_too) in SHAPES.items():
            with self.subTest(name):
                self.verdict(name, "mp4", problem)
                self.verdict(name, "mp4/uncached", problem if uncached_too else None)

    def test_table_fails_and_counts_the_stops_that_met_a_reading(self):
        self.assertEqual(self.result.returncode, 1)
        early = [r for records, *_ in [*DAMAGED.values(), *CONTENT_PAST_FRAMES.values(), *SHAPES.values()]
                 for r in records if r["job"] == "early_stop"]
        met = sum(r["met_reading"] for r in early)
        self.assertIn(f"as it reads the time line: {met} of {len(early)} met the reading", self.result.stdout)


if __name__ == "__main__":
    unittest.main()
