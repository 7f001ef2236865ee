#!/usr/bin/env python3
"""check_case_table.py's verdicts on damaged rows, from a small recorded table:
a refusal passes only with the probe's own reason (every probe's log ends with
what it read), a conversion "complete" without its output fails, each Stop is
judged by the time to its end reply, and a row whose Stops were never run
fails.

usage: check_case_table_test.py [CHECKER]"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 "check_case_table.py")
READ_LINE = "Check media {0}: read 0.01 MiB of its 0.01 MiB, opened 1 time"


def probe(name, listed=None, reason=""):
    record = {"job": "probe", "case": name, "scan": "default", "peak_mb": 50,
              "log": READ_LINE.format(name)}
    if listed is None:
        record.update(end="media", supported=0, listed=0, reason=reason)
    else:
        record.update(end="media", supported=1, listed=listed, reason="")
    return record


def convert(name, end, log=""):
    return {"job": "convert", "case": name, "profile": "mp4s", "scan": "default", "end": end, "peak_mb": 60,
            "output": name + "-mp4s.mp4", "log": log}


def stops(name, seconds=0.2, early=0.1):
    return [{"job": job, "case": name, "profile": "mp4s", "scan": "default", "end": "complete", "peak_mb": 60,
             "stop_seconds": value} for job, value in (("stop", seconds), ("early_stop", early))]


FAILED_LOG = "Convert {0} failed: the file's index is damaged"

# name: (records, the problem its row must show; None: it passes)
ROWS = {
    "refused_saying_why.mp4": ([probe("refused_saying_why.mp4", reason="it holds no stream")], None),
    "refused_without_reason.mp4": ([probe("refused_without_reason.mp4")], "refused without a reason"),
    "failed_saying_why.mp4": ([probe("failed_saying_why.mp4", 4.0),
                               convert("failed_saying_why.mp4", "exception",
                                       FAILED_LOG.format("failed_saying_why.mp4")),
                               *stops("failed_saying_why.mp4")], None),
    "failed_without_reason.mp4": ([probe("failed_without_reason.mp4", 4.0),
                                   convert("failed_without_reason.mp4", "exception", "a line\nread 2 MiB"),
                                   *stops("failed_without_reason.mp4")], "failed without a reason"),
    "completed_without_output.mp4": ([probe("completed_without_output.mp4", 4.0),
                                      convert("completed_without_output.mp4", "complete"),
                                      *stops("completed_without_output.mp4")], "is missing"),
    "slow_stop.mp4": ([probe("slow_stop.mp4", 4.0),
                       convert("slow_stop.mp4", "exception", FAILED_LOG.format("slow_stop.mp4")),
                       *stops("slow_stop.mp4", seconds=12.5)], "ended 12.50 s after its Stop"),
    "slow_early_stop.mp4": ([probe("slow_early_stop.mp4", 4.0),
                             convert("slow_early_stop.mp4", "exception", FAILED_LOG.format("slow_early_stop.mp4")),
                             *stops("slow_early_stop.mp4", early=8.0)], "ended 8.00 s after its Stop"),
    "never_stopped.mp4": ([probe("never_stopped.mp4", 4.0),
                           convert("never_stopped.mp4", "exception", FAILED_LOG.format("never_stopped.mp4"))],
                          "not run"),
}


class DamagedRows(unittest.TestCase):
    def test_verdicts(self):
        with tempfile.TemporaryDirectory() as clips, tempfile.TemporaryDirectory() as outputs:
            with open(os.path.join(clips, "cases.txt"), "w") as f:
                for name in ROWS:
                    f.write(f"{name}|4|va|mutated|mp4s|0||0|a damaged file\n")
            with open(os.path.join(outputs, "results.jsonl"), "w") as f:
                for records, _ in ROWS.values():
                    for record in records:
                        f.write(json.dumps(record) + "\n")
            result = subprocess.run([sys.executable, CHECKER, clips, outputs], capture_output=True, text=True,
                                    timeout=120)
            lines = {line.split()[0]: line for line in result.stdout.splitlines() if line.split()}
            for name, (_, problem) in ROWS.items():
                with self.subTest(name):
                    line = lines.get(name, "")
                    self.assertTrue(line, result.stdout + result.stderr)
                    if problem is None:
                        self.assertTrue(line.rstrip().endswith("PASS"), line)
                    else:
                        self.assertIn("FAIL", line)
                        self.assertIn(problem, line)
            self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    unittest.main()
