#!/bin/sh
# Makes (or removes) a folder that the programs under Wine can see but not
# write in, for the test of a run refused for its output folder.
#   unwritable_folder.sh make|remove FOLDER
# Write permission is taken away; for a user whom permissions do not hold
# (root), the name becomes a link to a kernel folder in which nobody can make
# a file.
set -u
action="${1:?make or remove}"
dir="${2:?folder}"

writable() {
    probe="$dir/.probe.$$"
    if (: >"$probe") 2>/dev/null; then
        rm -f "$probe"
        return 0
    fi
    return 1
}

remove() {
    if [ -L "$dir" ]; then
        rm -f "$dir"
    elif [ -d "$dir" ]; then
        chmod u+w "$dir" && rm -rf "$dir"
    fi
}

case "$action" in
    remove) remove ;;
    make)
        remove
        mkdir -p "$dir" && chmod a-w "$dir" || exit 1
        writable || exit 0
        remove
        ln -s /sys/kernel "$dir" || exit 1
        if writable; then
            echo "unwritable_folder.sh: no way to make $dir unwritable here" >&2
            exit 1
        fi
        ;;
    *)
        echo "unwritable_folder.sh: make or remove" >&2
        exit 2
        ;;
esac
