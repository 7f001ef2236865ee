#!/bin/sh
# Shell list benchmark: a folder listed as the console file dialog lists it
# (the files kept by "*.mp4,*.thm", sorted by name, each row's name, size and
# date read), in one run:
#   10,000 files against 1,000 with the list (linear growth gives 10; goal <= 12)
#   the list against a bare loop that asks the shell the same questions about
#   the same 10,000 files (goal <= 1.5)
#   bench/shell/run.sh    (after scripts/build mingw; BENCH_RUNS pairs, default 5)
. "$(dirname -- "$0")/../common.sh"
driver="$MOVALTO_BUILD/mingw/bench/shell/shellbench.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first (shellbench.exe missing)" >&2; exit 2; }
files="$MOVALTO_BUILD/bench_shell"
# The folders are made once, untimed: an eighth of the files .thm, an eighth
# .avi (left out by the filter), the rest .mp4, with scattered names, sizes
# and dates.
for n in 1000 10000; do
    [ "$(ls "$files/files_$n" 2>/dev/null | wc -l)" = "$n" ] && continue
    rm -rf "$files/files_$n"
    python3 - "$files/files_$n" "$n" <<'PY'
import os, sys
folder, n = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
for i in range(n):
    ext = {6: "thm", 7: "avi"}.get(i % 8, "mp4")
    path = os.path.join(folder, "v%08x.%s" % ((i * 2654435761) & 0xFFFFFFFF, ext))
    with open(path, "wb") as f:
        f.write(b"\0" * ((i * 7919) % 5000))
    t = 1600000000 + (i * 104729) % 100000000
    os.utime(path, (t, t))
PY
done
bench_wine
bench_machine
small=$(bench_winpath "$files/files_1000")
large=$(bench_winpath "$files/files_10000")
bench_pair "shell list, 10,000 : 1,000 files" --figure listing --goal 12 \
    "10,000 files" "wine '$driver' list '$large'" "1,000 files" "wine '$driver' list '$small'"
bench_pair "shell list : bare loop, 10,000 files" --figure listing --goal 1.5 \
    "list" "wine '$driver' list '$large'" "bare loop" "wine '$driver' bare '$large'"
bench_summary
