#!/usr/bin/env python3
"""keep_clips.py with a small maker: made once and linked, made again when a
script it imports changes, a failed maker leaves nothing that is taken, and a
second build that starts while the first is making waits and takes its
clips."""
import os
import subprocess
import sys
import tempfile
import threading
import unittest

KEEPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "keep_clips.py")
WAIT = 60

MAKER = """import os, sys, time
import helper
out = sys.argv[1]
with open(os.path.join(os.path.dirname(__file__), "runs"), "a") as f:
    f.write(out + "\\n")
with open(os.path.join(out, "clip.bin"), "w") as f:
    f.write(helper.TEXT)
if os.environ.get("MAKER_FAIL"):
    sys.exit(1)
gate = os.environ.get("MAKER_GATE")
if gate:
    open(gate + ".started", "w").close()
    deadline = time.monotonic() + 60
    while not os.path.exists(gate) and time.monotonic() < deadline:
        time.sleep(0.05)
os.makedirs(os.path.join(out, "mutated"))
open(os.path.join(out, "mutated", "a.ts"), "w").close()
with open(os.path.join(out, "cases.txt"), "w") as f:
    f.write("clip.bin|1\\n")
"""


class KeepClips(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = self.folder.name
        self.cache = os.path.join(self.root, "cache")
        self.maker = os.path.join(self.root, "maker.py")
        with open(self.maker, "w") as f:
            f.write(MAKER)
        self.helper("one")

    def tearDown(self):
        for root, folders, _ in os.walk(self.root):
            for name in folders:
                os.chmod(os.path.join(root, name), 0o755)
        self.folder.cleanup()

    def helper(self, text):
        with open(os.path.join(self.root, "helper.py"), "w") as f:
            f.write(f"TEXT = {text!r}\n")

    def runs(self):
        try:
            with open(os.path.join(self.root, "runs")) as f:
                return len(f.read().split())
        except FileNotFoundError:
            return 0

    def start(self, out, **environment):
        env = dict(os.environ, MOVALTO_CACHE=self.cache, **environment)
        return subprocess.Popen([sys.executable, KEEPER, os.path.join(self.root, out), self.maker], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def keep(self, out, **environment):
        keeper = self.start(out, **environment)
        text = keeper.communicate(timeout=WAIT)[0]
        return keeper.returncode, text

    def clip(self, out):
        with open(os.path.join(self.root, out, "clip.bin")) as f:
            return f.read()

    def kept(self):
        return sorted(n for n in os.listdir(os.path.join(self.cache, "case-clips")) if not n.startswith("."))

    def test_made_once_then_linked_and_made_again_when_an_import_changes(self):
        self.assertEqual(self.keep("first")[0], 0)
        self.assertEqual(self.keep("second")[0], 0)
        self.assertEqual(self.runs(), 1)
        for out in ("first", "second"):
            self.assertEqual(self.clip(out), "one")
            self.assertTrue(os.path.exists(os.path.join(self.root, out, "mutated", "a.ts")))
        first, second = (os.stat(os.path.join(self.root, out, "clip.bin")) for out in ("first", "second"))
        self.assertEqual(first.st_ino, second.st_ino)
        self.assertFalse(first.st_mode & 0o222, "a linked clip is writable")
        # The three newest copies kept.
        first_key = self.kept()
        for runs, text in enumerate(("two", "three", "four"), start=2):
            self.helper(text)
            self.assertEqual(self.keep("second")[0], 0)
            self.assertEqual((self.runs(), self.clip("second"), len(self.kept())), (runs, text, min(runs, 3)))
        self.assertFalse(set(first_key) & set(self.kept()))

    def test_a_failed_maker_leaves_nothing_taken(self):
        self.assertNotEqual(self.keep("out", MAKER_FAIL="1")[0], 0)
        self.assertFalse(os.path.exists(os.path.join(self.root, "out")))
        self.assertEqual(self.keep("out")[0], 0)
        self.assertEqual((self.runs(), self.clip("out")), (2, "one"))
        self.assertEqual(len(self.kept()), 1)

    def test_a_second_build_waits_for_the_first_and_takes_its_clips(self):
        gate = os.path.join(self.root, "gate")
        first = self.start("first", MAKER_GATE=gate)
        second, poll = None, threading.Event()
        try:
            for _ in range(WAIT * 20):
                if os.path.exists(gate + ".started"):
                    break
                poll.wait(0.05)
            self.assertTrue(os.path.exists(gate + ".started"), "the first maker did not start")
            second = self.start("second")
            said = []
            reader = threading.Thread(target=lambda: said.append(second.stdout.readline()))
            reader.start()
            reader.join(WAIT)
            self.assertIn("waiting", said[0] if said else "")
        finally:
            open(gate, "w").close()
            first.communicate(timeout=WAIT)
            if second:
                second.communicate(timeout=WAIT)
        self.assertEqual((first.returncode, second.returncode), (0, 0))
        self.assertEqual((self.runs(), self.clip("first"), self.clip("second")), (1, "one", "one"))


if __name__ == "__main__":
    unittest.main()
