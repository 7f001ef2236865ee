#!/bin/sh
# Makes (or removes) a small file system that the programs under Wine can see,
# for the tests of a disk that fills up during a run.
#   full_disk.sh make|remove FOLDER [KIB]
# A tmpfs of KIB KiB (default 1024) is mounted on FOLDER. Mounting needs root;
# where it cannot be done, the folder holds the file NO_SMALL_DISK with the
# reason, and the tests that need the disk skip.
set -u
action="${1:?make or remove}"
dir="${2:?folder}"
kib="${3:-1024}"

unmount() {
    # A mount left by an earlier run that ended early is taken down too.
    while mountpoint -q "$dir" 2>/dev/null; do
        umount "$dir" || return 1
    done
}

case "$action" in
    remove)
        unmount
        rm -rf "$dir"
        ;;
    make)
        unmount || exit 1
        rm -rf "$dir"
        mkdir -p "$dir" || exit 1
        if ! why=$(mount -t tmpfs -o "size=${kib}k,mode=0777" movalto-full-disk "$dir" 2>&1); then
            echo "no small disk could be mounted here: $why" >"$dir/NO_SMALL_DISK"
            echo "full_disk.sh: $why (the tests that need it skip)" >&2
        fi
        ;;
    *)
        echo "full_disk.sh: make or remove" >&2
        exit 2
        ;;
esac
