#!/bin/sh
# Shell list and tree benchmark: a folder listed as the console file dialog
# lists it (the files kept by "*.mp4,*.thm", sorted by name, each row's name,
# size and date read), and a folder tree refreshed after a change on disk, in
# one run:
#   10,000 files against 1,000 with the list (linear growth gives 10; goal <= 12)
#   the list against a bare loop that asks the shell the same questions about
#   the same 10,000 files (goal <= 1.5)
#   a tree level of 10,000 folders refreshed against one of 1,000 (n log n
#   growth gives 13.3, linear 10; goal <= 13.3), the folders listed in the
#   shell's order (as Wine lists them) and in the reverse order
#   bench/shell/run.sh    (after scripts/build mingw; BENCH_RUNS pairs, default 5)
. "$(dirname -- "$0")/../common.sh"
driver="$MOVALTO_BUILD/mingw/bench/shell/shellbench.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first (shellbench.exe missing)" >&2; exit 2; }
files="$MOVALTO_BUILD/bench_shell"
# The folders are made once, untimed. For the list, files: an eighth .thm,
# an eighth .avi (left out by the filter), the rest .mp4, with scattered
# names, sizes and dates. For the tree, empty sub-folders with scattered
# names.
for kind in files folders; do
    for n in 1000 10000; do
        [ "$(ls "$files/${kind}_$n" 2>/dev/null | wc -l)" = "$n" ] && continue
        rm -rf "$files/${kind}_$n"
        python3 - "$files/${kind}_$n" "$n" "$kind" <<'PY'
import os, sys
folder, n, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
os.makedirs(folder)
for i in range(n):
    name = "%08x" % ((i * 2654435761) & 0xFFFFFFFF)
    if kind == "folders":
        os.mkdir(os.path.join(folder, "d" + name))
        continue
    path = os.path.join(folder, "v%s.%s" % (name, {6: "thm", 7: "avi"}.get(i % 8, "mp4")))
    with open(path, "wb") as f:
        f.write(b"\0" * ((i * 7919) % 5000))
    t = 1600000000 + (i * 104729) % 100000000
    os.utime(path, (t, t))
PY
    done
done
bench_wine
bench_machine
small=$(bench_winpath "$files/files_1000")
large=$(bench_winpath "$files/files_10000")
bench_pair "shell list, 10,000 : 1,000 files" --figure listing --goal 12 \
    "10,000 files" "wine '$driver' list '$large'" "1,000 files" "wine '$driver' list '$small'"
bench_pair "shell list : bare loop, 10,000 files" --figure listing --goal 1.5 \
    "list" "wine '$driver' list '$large'" "bare loop" "wine '$driver' bare '$large'"
folders=$(bench_winpath "$files/folders_10000")
few=$(bench_winpath "$files/folders_1000")
bench_pair "shell tree refresh, 10,000 : 1,000 folders" --figure refresh --goal 13.3 \
    "10,000 folders" "wine '$driver' tree '$folders'" "1,000 folders" "wine '$driver' tree '$few'"
bench_pair "shell tree refresh, folders listed in reverse, 10,000 : 1,000" --figure refresh --goal 13.3 \
    "10,000 folders" "wine '$driver' tree '$folders' reversed" "1,000 folders" "wine '$driver' tree '$few' reversed"
bench_summary
