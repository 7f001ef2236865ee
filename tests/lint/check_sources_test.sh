#!/bin/sh
# The source lint on small trees made here: what it must refuse, in any kind
# of tracked file, and what it must let pass.
#   check_sources_test.sh LINT
set -u
lint="${1:?lint script}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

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
    out=$(sh "$lint" "$tree" 2>&1)
    status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL $name: exit $status, expected $expected"
        echo "$out"
        failures=$((failures + 1))
    elif [ "$expected" -ne 0 ] && ! printf '%s' "$out" | grep -qF "$file"; then
        echo "FAIL $name: the report does not name $file"
        echo "$out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

case_ markdown-section 1 docs/guide.md "The writer follows Part 9.999 here."
case_ markdown-finding 1 README.md "a wrapper must not wait in one state only (notes F99)."
case_ finding-list 1 core/Log.cpp "// Drops one line (F12, I3) rather than every later one."
case_ data-file 1 data/Settings.ini "; as the specification says"
case_ script 1 scripts/tool.py "# per spec"
case_ file-name 1 docs/spec-notes.txt "nothing in it"
case_ plain-words 0 docs/guide.md "F1 opens the help; Alt+F4 closes the window; Cube(F1) is a sum."
case_ untracked 0 scratch.md "Part 9.999, notes F99" untracked

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
