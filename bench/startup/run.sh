#!/bin/sh
# Start-up: Movalto.exe to its first shown main window against notepad in the
# same Wine prefix, warm and cold (bench/pair, A and B in turn).
#   warm  a running Wine server and files in the page cache; the clock runs
#         from CreateProcess to the visible main window (the grid's dialog
#         for Movalto, the "Notepad" window for notepad)
#   cold  before each run the Wine server is ended and each side's own files
#         (the program folder; notepad.exe) are dropped from the page cache
#         (posix_fadvise, nothing else of the machine's is touched); the clock
#         runs from before `wine` starts the driver to the visible window
# Each run ends the program with WM_CLOSE after the figure is taken.
# One start varies by a fifth from the next, so that the median of 11 pairs
# moved from 1.33 to 1.70 between runs of the script minutes apart: 32 pairs
# by default, an even count so that both orders weigh alike (BENCH_RUNS sets
# another count).
#   bench/startup/run.sh [warm] [cold]      (after scripts/build; default both)
# Goal: warm at most 1.5 x notepad, cold at most 1.1 x.
. "$(dirname -- "$0")/../common.sh"
modes=${*:-warm cold}
pairs=${BENCH_RUNS:-32}
driver="$MOVALTO_BUILD/mingw/bench/startup/startup_bench_driver.exe"
[ -f "$driver" ] || { echo "run.sh: build the mingw tree first ($driver is missing)" >&2; exit 2; }
work="$MOVALTO_BUILD/bench-startup"
program="$work/program"
rm -rf "$program"
mkdir -p "$program/out"
cp -R "$MOVALTO_BUILD/dist/." "$program/"
printf '[General Setting]\r\nOutput Folder=%s\\\r\n' "$(bench_winpath "$program/out")" > "$program/Settings.ini"
# The program's log folder is its own: a run starts with the log of the last.
rm -rf "$program/Log"

unset DISPLAY
bench_wine
movalto="$(bench_winpath "$program/Movalto.exe")"
win_driver="$(bench_winpath "$driver")"
ours="wine '$driver' '#32770' 1000 -- '$movalto'"
peer="wine '$driver' Notepad -- notepad.exe"

# notepad.exe of the prefix and of Wine's own library folder.
notepad_files=$(ls "$WINEPREFIX/drive_c/windows/system32/notepad.exe" \
    /usr/lib/x86_64-linux-gnu/wine/x86_64-windows/notepad.exe 2>/dev/null | tr '\n' ' ')
evict="$BENCH_ROOT/bench/evict"

bench_machine
for mode in $modes; do
    case "$mode" in
        warm)
            bench_pair "start-up, warm" --wine --figure start --goal 1.5 -n "$pairs" \
                "Movalto" "$ours" "notepad" "$peer"
            ;;
        cold)
            # The server ends and starts with every run: no persistent one.
            wineserver -k >/dev/null 2>&1 || true
            wineserver -w >/dev/null 2>&1 || true
            bench_pair "start-up, cold" --figure start --goal 1.1 -n "$pairs" \
                --prepare "wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; '$evict' '$program' $notepad_files" \
                "Movalto" "wine '$driver' --since \$(date +%s.%N) '#32770' 1000 -- '$movalto'" \
                "notepad" "wine '$driver' --since \$(date +%s.%N) Notepad -- notepad.exe"
            wineserver -p >/dev/null 2>&1 || true
            ;;
        *) echo "run.sh: unknown mode $mode" >&2; exit 2 ;;
    esac
done
bench_summary
