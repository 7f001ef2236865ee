#!/bin/sh
# The source lint on small trees made here: what it must refuse, in any kind
# of tracked file, and what it must let pass.
#   check_sources_test.sh LINT
set -u
lint="${1:?lint script}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# judge NAME EXPECTED_STATUS FILE: runs the lint on $work/NAME; a refusal must name FILE.
judge() {
    out=$(sh "$lint" "$work/$1" 2>&1)
    status=$?
    if [ "$status" -ne "$2" ]; then
        echo "FAIL $1: exit $status, expected $2"
        echo "$out"
        failures=$((failures + 1))
    elif [ "$2" -ne 0 ] && ! printf '%s' "$out" | grep -qF "$3"; then
        echo "FAIL $1: the report does not name $3"
        echo "$out"
        failures=$((failures + 1))
    else
        echo "ok   $1"
    fi
}

# case NAME EXPECTED_STATUS FILE TEXT [tracked|untracked]
case_() {
    name=$1 expected=$2 file=$3 text=$4 tracking=${5:-tracked}
    tree="$work/$name"
    mkdir -p "$tree/$(dirname "$file")"
    git -C "$tree" init -q
    printf 'int main() { return 0; }\n' >"$tree/main.cpp"
    git -C "$tree" add main.cpp
    printf '%s\n' "$text" >"$tree/$file"
    [ "$tracking" = tracked ] && git -C "$tree" add "$file"
    judge "$name" "$expected" "$file"
}

# The words the lint refuses, put together here so that the lint's own test
# does not spell them out.
section="Part 9.$((999))"
document="spec""ification"
per_document="per"" spec"
case_ markdown-section 1 docs/guide.md "The writer follows $section here."
case_ markdown-finding 1 README.md "a wrapper must not wait in one state only (notes F99)."
case_ finding-list 1 core/Log.cpp "// Drops one line (F12, I3) rather than every later one."
case_ data-file 1 data/Settings.ini "; as the $document says"
case_ script 1 scripts/tool.py "# $per_document"
case_ file-name 1 docs/spec-notes.txt "nothing in it"
case_ plain-words 0 docs/guide.md "F1 opens the help; Alt+F4 closes the window; Cube(F1) is a sum."
case_ untracked 0 scratch.md "$section, notes F99" untracked
# common/ is below the folders that use it.
case_ common-up 1 common/Box.cpp '#include "app/MovaltoDlg.h"'
case_ common-down 0 common/Box.cpp '#include "core/Log.h"'
# The encoder's reasons come from its table; the player only logs.
case_ reason-literal 1 external/encoderproxy/Task.cpp '    *reason = "the disk is full";'
case_ reason-joined 1 external/encoderproxy/Task.cpp '    *error = name + " cannot be read";'
case_ reason-split 1 external/encoderproxy/Task.h '        *reason =
            "no encoder for " + name;'
case_ reason-table 0 external/encoderproxy/Task.cpp '    *reason = Reason(kReasonCannotDecode, {name, AvError(ret)});'
case_ reason-compare 0 external/encoderproxy/Task.cpp '    if (error == "x") return;'
case_ reason-player 0 external/encoderproxy/Player.cpp '    error = "the file has no video";'

# A tree with a .clang-format keeps its format; a tree without one is not checked.
format_case() {
    name=$1 expected=$2 text=$3
    tree="$work/$name"
    mkdir -p "$tree/core"
    git -C "$tree" init -q
    printf 'BasedOnStyle: LLVM\n' >"$tree/.clang-format"
    printf '%s\n' "$text" >"$tree/core/Log.cpp"
    git -C "$tree" add .clang-format core/Log.cpp
    judge "$name" "$expected" core/Log.cpp
}
format_case unformatted 1 "int  f( ){return 1;}"
format_case formatted 0 "int f() { return 1; }"

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
