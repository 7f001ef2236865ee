#!/bin/sh
# Source rules that no compiler checks.
#  1. PE code never calls the C runtime's wide printf family directly: mingw gives those
#     the C99 rule (%s narrow). Formatting goes through FormatWideV / CString::Format.
#  2. The sources describe the program in its own words: no references to design
#     documents by section number, and no file named after them.
set -u
root="${1:?source root}"
cd "$root" || exit 2
status=0

pe_dirs="framework core app editor dvd device shellctl widgets grid oxctl external/velmlog external/skinlib external/burnlib tests/support tests/e2e"
existing=""
for d in $pe_dirs; do [ -d "$d" ] && existing="$existing $d"; done

# \b does not match before an underscore-prefixed name, so _vsnwprintf is allowed.
hits=$(grep -rnE --include='*.cpp' --include='*.h' \
    '(^|[^_A-Za-z0-9])(swprintf|vswprintf|snwprintf|vsnwprintf|wprintf|fwprintf|vwprintf|vfwprintf|_swprintf)[[:space:]]*\(' \
    $existing 2>/dev/null | grep -v '^framework/str\.cpp:' || true)
if [ -n "$hits" ]; then
    echo "Direct calls of the C runtime's wide printf family (use CString::Format or FormatWideV):"
    echo "$hits"
    status=1
fi

refs=$(grep -rn --include='*.cpp' --include='*.h' --include='*.rc' --include='*.txt' --include='*.sh' \
    --include='*.py' --include='*.cmake' \
    -iE '(\bPart [0-9]\.[0-9]{2,3}\b|piece-0[0-9]|\bspecification\b|\b(the|per|in|see) spec\b|\bspec (says|requires|asks))' \
    --exclude-dir=build --exclude-dir='build-*' --exclude-dir=.git --exclude-dir=lint . 2>/dev/null || true)
if [ -n "$refs" ]; then
    echo "References to design documents in the sources (describe the behaviour instead):"
    echo "$refs"
    status=1
fi
# File names speak of what the file holds, not of design documents.
names=$(find . \( -name build -o -name 'build-*' -o -name .git \) -prune -o \
    \( -iname '*spec*' -o -iname '*piece-*' \) -print 2>/dev/null || true)
if [ -n "$names" ]; then
    echo "File names that refer to design documents:"
    echo "$names"
    status=1
fi
exit $status
