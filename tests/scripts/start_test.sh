#!/bin/sh
# How scripts/start (the end of ./run.sh) meets a machine without a display:
# it starts a virtual screen, says where the window is and how to see it, and
# prints nothing else; the screen outlives every process of the program, so
# that none complains of a broken X connection; the program's exit code is the
# script's. Wine is replaced by a stand-in that starts a "desktop process"
# which outlives the program by a moment, as Wine's does.
#   start_test.sh START_SCRIPT
set -u
start="${1:?start script}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }

here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd)
. "$here/start_fixture.sh"
start_fixture "$work" "$start"

cat >"$work/bin/wine" <<STUB
#!/bin/sh
echo "\$DISPLAY" >"$work/display"
. "$here/start_fixture.sh"
screen_identity "\$PPID" >"$work/screen"
( sleep 2; if xdpyinfo >/dev/null 2>&1; then echo alive; else echo gone; fi >"$work/desktop_saw" ) &
echo \$! >"$work/desktop_pid"
exit 3
STUB
# "wineserver -w" waits for the prefix's last process, as the real one does.
cat >"$work/bin/wineserver" <<STUB
#!/bin/sh
[ "\$1" = -w ] || exit 0
while [ ! -s "$work/desktop_saw" ]; do sleep 0.1; done
STUB
chmod +x "$work/bin/wine" "$work/bin/wineserver"

out=$(env -u DISPLAY PATH="$work/bin:$PATH" MOVALTO_BUILD="$build" timeout 120 sh "$start" 2>&1)
status=$?
[ "$status" -eq 3 ] || fail "exit $status instead of the program's 3: $out"
display=$(cat "$work/display" 2>/dev/null)
case "$display" in
    :*) ;;
    *) fail "the program got no screen of its own: \"$display\"" ;;
esac
printf '%s\n' "$out" | grep -q "virtual screen ($display)" || fail "does not say where the window is: $out"
printf '%s\n' "$out" | grep -q "import -display $display -window root" || fail "does not say how to see it: $out"
lines=$(printf '%s\n' "$out" | wc -l)
[ "$lines" -eq 4 ] || fail "prints $lines lines instead of the 4-line notice: $out"
[ "$(cat "$work/desktop_saw" 2>/dev/null)" = alive ] || fail "the screen went before the program's last process"
[ -s "$work/screen" ] || fail "the program's screen was not found"
still_runs "$(cat "$work/screen")" && fail "the virtual screen $display runs on"

[ "$failures" -eq 0 ] && echo "ok" && exit 0
exit 1
