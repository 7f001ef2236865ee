#!/usr/bin/env python3
"""Makes a folder of test clips once per machine: runs MAKER OUTDIR only when
no kept copy of what it makes exists, and otherwise links the kept copy into
OUTDIR.

The copy is kept in the cache outside the checkout that keeps the codec
libraries (MOVALTO_CACHE, default ~/.cache/movalto; "none" for no cache), in
case-clips/<key>, where the key is a hash of the maker, the scripts of its
folder that it imports (and those they import), the Python version and
ffmpeg's version and configuration: a change to any of them makes the clips
again. A maker runs into a temporary folder that is renamed when it ends, so a
maker stopped half-way leaves nothing that is taken; one maker at a time per
cache, and a build that waits longer than LOCK_SECONDS for another makes its
own clips without the cache. The three newest copies are kept.

Linked files are made read-only: a test that wrote to one would change every
build's copy.

usage: keep_clips.py OUTDIR MAKER
"""
import fcntl
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time

LOCK_SECONDS = 3600
KEPT = 3


def imported(script, seen):
    """The script and the scripts beside it that it imports, transitively."""
    if script in seen:
        return
    seen.add(script)
    folder = os.path.dirname(script)
    with open(script, encoding="utf-8") as f:
        for name in re.findall(r"^\s*(?:from\s+(\w+)\s+import|import\s+(\w+))", f.read(), re.M):
            module = os.path.join(folder, (name[0] or name[1]) + ".py")
            if os.path.isfile(module):
                imported(module, seen)


def key_of(maker):
    scripts = set()
    imported(os.path.abspath(maker), scripts)
    digest = hashlib.sha256()
    for script in sorted(scripts):
        digest.update(os.path.basename(script).encode() + b"\0")
        with open(script, "rb") as f:
            digest.update(f.read())
    digest.update(f"python {sys.version_info[0]}.{sys.version_info[1]}\0".encode())
    ffmpeg = subprocess.run(["ffmpeg", "-version"], capture_output=True, check=True).stdout
    digest.update(ffmpeg)
    return digest.hexdigest()[:16]


def cache_folder():
    cache = os.environ.get("MOVALTO_CACHE")
    if not cache:
        home = os.environ.get("XDG_CACHE_HOME") or (os.path.join(os.environ["HOME"], ".cache")
                                                    if os.environ.get("HOME") else "")
        cache = os.path.join(home, "movalto") if home else "none"
    return None if cache == "none" else os.path.join(cache, "case-clips")


def make(maker, folder):
    """Runs the maker into a fresh temporary folder renamed to `folder`."""
    temporary = f"{folder}.part-{os.getpid()}"
    shutil.rmtree(temporary, ignore_errors=True)
    os.makedirs(temporary)
    subprocess.run([sys.executable, maker, temporary], check=True)
    shutil.rmtree(folder, ignore_errors=True)
    os.rename(temporary, folder)


def link_tree(source, target):
    """`target` as a copy of `source` whose files are hard links (copies
    where the two lie on different file systems), read-only."""
    for root, folders, files in os.walk(source):
        here = os.path.join(target, os.path.relpath(root, source))
        os.makedirs(here, exist_ok=True)
        for name in files:
            kept = os.path.join(root, name)
            os.chmod(kept, 0o444)
            try:
                os.link(kept, os.path.join(here, name))
            except OSError:
                shutil.copy2(kept, os.path.join(here, name))


def take(kept, out):
    """The kept copy linked into `out`, replacing what was there; its list
    written afresh, so that the build sees it newer than the scripts."""
    fresh = f"{out}.new-{os.getpid()}"
    shutil.rmtree(fresh, ignore_errors=True)
    link_tree(kept, fresh)
    listing = os.path.join(fresh, "cases.txt")
    if os.path.exists(listing):
        with open(listing, "rb") as f:
            text = f.read()
        os.remove(listing)
        with open(listing, "wb") as f:
            f.write(text)
    shutil.rmtree(out, ignore_errors=True)
    os.rename(fresh, out)


def locked(lock_file):
    """Holds the cache's lock, waiting at most LOCK_SECONDS; False when it
    was not had in that time."""
    deadline = time.monotonic() + LOCK_SECONDS
    said = False
    while True:
        try:
            fcntl.flock(lock_file, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            if time.monotonic() > deadline:
                return False
            if not said:
                print("keep_clips: waiting for another build making these clips", flush=True)
                said = True
            time.sleep(1)


def prune(cache, key):
    copies = [os.path.join(cache, name) for name in os.listdir(cache)
              if re.fullmatch(r"[0-9a-f]{16}", name) and name != key]
    copies.sort(key=os.path.getmtime, reverse=True)
    for old in copies[KEPT - 1:]:
        shutil.rmtree(old, ignore_errors=True)
    # Left by a maker that was stopped: no maker holds the lock but this one.
    for name in os.listdir(cache):
        if ".part-" in name:
            shutil.rmtree(os.path.join(cache, name), ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    out, maker = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    cache = cache_folder()
    if cache is None:
        make(maker, out)
        return
    key = key_of(maker)
    kept = os.path.join(cache, key)
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, ".lock"), "w") as lock_file:
        if not locked(lock_file):
            print(f"keep_clips: the lock of {cache} was held over {LOCK_SECONDS} s; making the clips here", flush=True)
            make(maker, out)
            return
        if os.path.isdir(kept):
            print(f"keep_clips: taking the clips kept in {kept}", flush=True)
            os.utime(kept)
        else:
            prune(cache, key)
            make(maker, kept)
            print(f"keep_clips: clips made and kept in {kept}", flush=True)
        take(kept, out)


if __name__ == "__main__":
    main()
