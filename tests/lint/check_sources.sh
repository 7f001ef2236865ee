#!/bin/sh
# Source rules that no compiler checks.
#  1. PE code never calls the C runtime's wide printf family directly: mingw gives those
#     the C99 rule (%s narrow). Formatting goes through FormatWideV / CString::Format.
#  2. Every tracked file (code, scripts, build files, documents, data) describes the program
#     in its own words: no references to design documents by section number or by the ids
#     of their findings, and no file named after them.
#  3. C and C++ sources keep the format of the tree's .clang-format.
#  4. The windows in common/ sit below the main window, the DVD dialogs and the movie
#     editor, which all use them: nothing there includes app/, dvd/ or editor/.
#  5. The encoder's reasons are made from its table of reason forms.
set -u
root="${1:?source root}"
cd "$root" || exit 2
status=0

# The files under version control; outside a git checkout, every file but build output.
files=$(mktemp)
trap 'rm -f "$files"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z >"$files"
else
    find . \( -name build -o -name 'build-*' -o -name .git \) -prune -o -type f -print0 >"$files"
fi
# The lint and its test name the patterns they look for; the libraries' licence
# texts are shipped word for word.
others() {
    tr '\0' '\n' <"$files" | grep -v '^\(\./\)\{0,1\}\(tests/lint\|external/ffmpeg-mingw/licence-texts\)/' | tr '\n' '\0'
}

pe_dirs="framework core common app editor dvd device shellctl widgets grid oxctl external/velmlog external/skinlib external/burnlib tests/support tests/e2e"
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

# refuse TITLE GREP_OPTION REGEX: the lint fails when another tracked file matches.
# grep -I passes over binary files (icons, bitmaps).
refuse() {
    hits=$(others | xargs -0 -r grep -In "$2" "$3" 2>/dev/null || true)
    if [ -n "$hits" ]; then
        echo "$1"
        echo "$hits"
        status=1
    fi
}
refuse "References to design documents in the sources (describe the behaviour instead):" -iE \
    '(\bPart [0-9]\.[0-9]{2,3}\b|piece-0[0-9]|\bs[p]ecification\b|\b(the|per|in|see) spec\b|\bspec (says|requires|asks))'
# The design notes number their findings (F8, I3, A12): a reader of the tree has no such list.
refuse "Finding ids of design notes in the sources (say what the rule is instead):" -E \
    '\b([Nn]otes?|[Ff]aults?|[Ii]nconsistenc(y|ies)) [AFI][0-9]{1,2}\b|(^|[[:space:]])\([AFI][0-9]{1,2}(, ?[AFI][0-9]{1,2})*\)'
# File names speak of what the file holds, not of design documents.
names=$(tr '\0' '\n' <"$files" | grep -iE 'spec|piece-' || true)
if [ -n "$names" ]; then
    echo "File names that refer to design documents:"
    echo "$names"
    status=1
fi
# 3. C and C++ sources keep the tree's format (.clang-format at the root); a tree without
#    one has no format to keep.
if [ -f .clang-format ]; then
    if ! command -v clang-format >/dev/null 2>&1; then
        echo "clang-format is missing: the format of the sources cannot be checked"
        status=1
    else
        unformatted=$(others | tr '\0' '\n' | grep -E '\.(c|cc|cpp|h|hpp)$' | tr '\n' '\0' |
            xargs -0 -r clang-format --dry-run --Werror --style=file --fallback-style=none 2>&1 |
            grep -oE '^[^:]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u)
        if [ -n "$unformatted" ]; then
            echo "Sources not in the tree's format (clang-format -i them):"
            echo "$unformatted"
            status=1
        fi
    fi
fi

# 4. Includes run one way: common/ is below app/, dvd/ and editor/.
if [ -d common ]; then
    upward=$(grep -rnE --include='*.cpp' --include='*.h' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(app|dvd|editor)/' common 2>/dev/null || true)
    if [ -n "$upward" ]; then
        echo "common/ includes a folder above it (app/, dvd/ or editor/):"
        echo "$upward"
        status=1
    fi
fi
# 5. The encoder process makes every reason it gives the program from its table of reason
#    forms (Reason()), which the language files translate: a text put together in place
#    would be shown in English to every user. The player and the still grabber only log.
if [ -d external/encoderproxy ]; then
    # A statement broken after its "=" is read with its next line.
    made=$(for f in $(ls external/encoderproxy/*.cpp external/encoderproxy/*.h 2>/dev/null |
        grep -vE '/(Player|StillGrabber|BmpWriter|RgbPicture)\.(cpp|h)$'); do
        awk -v f="$f" '{ line = $0; n = NR; if (line ~ /=[ \t]*$/ && (getline next_) > 0) line = line " " next_;
                         print f ":" n ":" line }' "$f"
    done | grep -E '(\b(reason|error)|->error|m_error)[[:space:]]*\+?=([^=]|$)' | grep '"' | grep -v 'Reason(' || true)
    if [ -n "$made" ]; then
        echo "Encoder reasons put together in place (make them with Reason() from external/wire/EncoderReasons.h):"
        echo "$made"
        status=1
    fi
fi
exit $status
